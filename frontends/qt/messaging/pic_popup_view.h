#pragma once
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

#include "ui/messaging/pic_popup.h"

class QEventLoop;

namespace zq {

class CSkinToolTipView;

// Runs the emoticon picker placed by the emoticon button (150 pixels to its left, at its top) and
// returns the chosen picture's index, -1 when the picker was dismissed.
int RunPicPopup(QWidget* emoticonButton, const std::vector<QImage>& pictures, const std::vector<QString>& toolTips);

// The picker's pop-up window: a Qt popup, so that it sees every click and key of the application
// while it is open, driven by the CPicPopup presenter.
class CPicPopupView : public QWidget, public IPicPopupView {
    Q_OBJECT
public:
    CPicPopupView(QWidget* parentWindow, const std::vector<QImage>& pictures);
    ~CPicPopupView() override;

    CPicPopup& Presenter() { return m_presenter; }

    SkinRect WorkArea() const override;
    void CreatePopup(const SkinRect& windowRect) override;
    void Invalidate() override { update(); }
    void ToolsChanged() override;
    bool ParentEnabled() const override;
    void EnableParent(bool enable) override { m_parentBlocked = !enable; }
    bool IsActive() const override;
    void ActivateParent() override;
    int RunModalLoop() override;
    void EndModalLoop(int result) override;
    void DestroyPopup() override;
    void ShowQuitBox(const std::string& text) override;
    void RepostQuit() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    CPicPopup m_presenter;
    QPointer<QWidget> m_parentWindow;
    const std::vector<QImage>& m_pictures;
    CSkinToolTipView* m_toolTip = nullptr;
    QEventLoop* m_loop = nullptr;
    bool m_ended = false;
    int m_result = CPicPopup::kDismissed;
    bool m_parentBlocked = false;
    bool m_destroyed = false;
};

}  // namespace zq
