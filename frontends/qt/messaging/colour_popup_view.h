#pragma once
#include <QWidget>

#include "ui/messaging/colour_popup.h"

namespace zq {

class CSkinToolTipView;

// The colour popup's window: a Qt popup (it sees every click of the application while open) that
// deletes itself when the presenter ends it. Make it with new, then call Presenter().Create.
class CColourPopupView : public QWidget, public IColourPopupView {
    Q_OBJECT
public:
    CColourPopupView(QWidget* parent, IColourNoticeSink* sink);

    CColourPopup& Presenter() { return m_presenter; }

    SkinRect ScreenRect() const override;
    int EdgeWidth() const override;
    void MoveWindow(const SkinRect& windowRect) override;
    void InvalidateRect(const SkinRect& rect) override { update(rect.left, rect.top, rect.Width(), rect.Height()); }
    void ToolsChanged() override;
    bool HasCapture() const override { return m_captured; }
    void SetCapture() override { m_captured = true; }
    void ReleaseCapture() override { m_captured = false; }
    void DestroyPopup() override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    CColourPopup m_presenter;
    CSkinToolTipView* m_toolTip = nullptr;
    bool m_captured = false;
};

}  // namespace zq
