#pragma once
#include <QWidget>

#include "ui/messaging/colour_combo.h"

namespace zq {

// The colour box: drawn as a drop-down list whose selection field shows the colour swatch. The
// mouse never drops it down; a click (or the keyboard's drop-down keys) emits Clicked, queued.
class CColourComboView : public QWidget, public IColourComboView {
    Q_OBJECT
public:
    CColourComboView(CColourCombo& presenter, QWidget* parent);
    ~CColourComboView() override;

    CColourCombo& Presenter() { return m_presenter; }
    void PostClicked() override;
    void Invalidate() override { update(); }
    QSize sizeHint() const override;

signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CColourCombo& m_presenter;
};

}  // namespace zq
