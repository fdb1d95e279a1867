/*
 * Paints a closed combo box in the current style and lets the presenter fill its selection field.
 * A left release goes to the presenter, while the drop-down keys call PostClicked directly; the
 * signal leaves later, from the event loop.
 */
#include "frontends/qt/messaging/colour_combo_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "frontends/qt/shell/qt_skin_canvas.h"

namespace zq {

CColourComboView::CColourComboView(CColourCombo& presenter, QWidget* parent) : QWidget(parent), m_presenter(presenter) {
    setFocusPolicy(Qt::StrongFocus);
    // The presenter is held by reference and must outlive this view, because the destructor
    // detaches from it.
    m_presenter.Attach(this);
}

CColourComboView::~CColourComboView() { m_presenter.Attach(nullptr); }

void CColourComboView::PostClicked() {
    // Queued, so the handler that asked for the click returns before a slot runs. With this as
    // context, a call still pending when the view dies is dropped.
    QMetaObject::invokeMethod(
        this, [this] { emit Clicked(); }, Qt::QueuedConnection);
}

QSize CColourComboView::sizeHint() const {
    QStyleOptionComboBox option;
    option.initFrom(this);
    // The 60 is the width of the contents alone; the style adds its frame and arrow.
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(60, fontMetrics().height()), this);
}

void CColourComboView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = false;
    style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    CQtSkinCanvas canvas(painter);
    CColourCombo::SystemColours colours;
    const QColor highlight = palette().color(QPalette::Highlight), window = palette().color(QPalette::Base);
    colours.highlight = {highlight.red(), highlight.green(), highlight.blue()};
    colours.window = {window.red(), window.green(), window.blue()};
    // Right and bottom are exclusive: a field at left 3 with width 50 ends at 53, where
    // QRect::right() would give 52.
    m_presenter.DrawItem(canvas,
                         {field.left(), field.top(), field.left() + field.width(), field.top() + field.height()},
                         m_presenter.GetCurSel(), hasFocus(), true, colours);
}

void CColourComboView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        event->accept();  // swallowed: the list never drops down
        return;
    }
    QWidget::mousePressEvent(event);
}

// QWidget's default would treat the double click as another press. The release after it still
// reaches the presenter.
void CColourComboView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void CColourComboView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_presenter.OnLButtonUp();
}

void CColourComboView::keyPressEvent(QKeyEvent* event) {
    const bool dropDown =
        event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier));
    if (dropDown) {
        PostClicked();  // the keyboard opens the colour popup, where the list would drop down
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace zq
