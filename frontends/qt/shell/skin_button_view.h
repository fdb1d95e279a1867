#pragma once
#include <QAbstractButton>
#include <memory>

#include "ui/shell/skin_button.h"

namespace zq {

class CSkinToolTipView;

// An owner-drawn skinned button: QAbstractButton events drive the CSkinButton presenter (one of
// the image, text and small buttons), which draws through the skin canvas.
class CSkinButtonView : public QAbstractButton, public ISkinButtonView {
    Q_OBJECT
public:
    // A button whose presenter lives elsewhere (the dialog's close and minimise buttons).
    CSkinButtonView(CSkinButton& presenter, int id, QWidget* parent);
    // A button that owns its presenter.
    CSkinButtonView(std::unique_ptr<CSkinButton> presenter, int id, QWidget* parent);
    ~CSkinButtonView() override;

    CSkinButton& Presenter() const { return *m_presenter; }
    int Id() const { return m_id; }
    CSkinToolTipView* ToolTip() const { return m_toolTip; }

    bool HasCapture() const override { return m_captured; }
    void SetCapture() override { m_captured = true; }
    void ReleaseCapture() override { m_captured = false; }
    void Invalidate() override { update(); }
    void Resize(int width, int height) override;
    void SendClickToParent() override { click(); }
    void SetToolTip(const std::string& gbk, const ToolTipDelays& delays) override;
    std::string WindowText() const override;
    void OnPresenterDestroyed() override { m_presenter = nullptr; }

    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Init();

    std::unique_ptr<CSkinButton> m_owned;
    CSkinButton* m_presenter;
    int m_id;
    bool m_captured = false;  // the platform's capture: Qt reports the leave instead
    CSkinToolTipView* m_toolTip = nullptr;
};

}  // namespace zq
