/*
 * Puts the emoticon picker on screen as a Qt popup and runs it modally for the CPicPopup
 * presenter. Mouse, key, close and deactivation events are translated and passed to the presenter,
 * which calls back to place the window, run or end the loop and hold back the parent's input. An
 * application-wide event filter catches quit requests and the blocked input. RunPicPopup is the
 * entry point: it keeps the view on its stack, so view and picture list last as long as the modal
 * run.
 */
#include "frontends/qt/messaging/pic_popup_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/skin_tool_tip_view.h"

namespace zq {

namespace {

CPicPopup::Key KeyOf(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Left:
            return CPicPopup::kKeyLeft;
        case Qt::Key_Right:
            return CPicPopup::kKeyRight;
        case Qt::Key_Up:
            return CPicPopup::kKeyUp;
        case Qt::Key_Down:
            return CPicPopup::kKeyDown;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return CPicPopup::kKeyEnter;
        case Qt::Key_Space:
            return CPicPopup::kKeySpace;
        case Qt::Key_Escape:
            return CPicPopup::kKeyEscape;
        default:
            return CPicPopup::kKeyOther;
    }
}

// Lists what a blocked parent must not receive. Shortcuts belong here as well, or a key
// combination could still trigger an action in the parent; paint and timer events pass, so the
// parent keeps drawing.
bool IsInputEvent(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The pictures are kept by reference, not copied, so the caller's vector must outlive the view.
CPicPopupView::CPicPopupView(QWidget* parentWindow, const std::vector<QImage>& pictures)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint),
      m_presenter(*this),
      m_parentWindow(parentWindow),
      m_pictures(pictures) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_toolTip = new CSkinToolTipView(this);
    m_toolTip->SetRectTools(&m_presenter.ToolTip());
    // Installed on the application object, the filter sees events for all widgets, including the
    // parent window and its children.
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) m_presenter.OnActivate(false);
    });
}

CPicPopupView::~CPicPopupView() { qApp->removeEventFilter(this); }

SkinRect CPicPopupView::WorkArea() const {
    QScreen* screen = m_parentWindow ? m_parentWindow->screen() : QGuiApplication::primaryScreen();
    // Without a screen the area is 1048576 pixels each way, large enough not to restrict the
    // placement in practice.
    if (!screen) return {0, 0, 1 << 20, 1 << 20};
    const QRect a = screen->availableGeometry();
    return {a.x(), a.y(), a.x() + a.width(), a.y() + a.height()};
}

void CPicPopupView::CreatePopup(const SkinRect& r) {
    setGeometry(r.left, r.top, r.Width(), r.Height());
    if (m_parentWindow && m_parentWindow->windowHandle()) {
        // Asking for the window id forces the native window into existence; before that
        // windowHandle() can be null. The transient parent is set before show() so that the window
        // system knows the relation when the popup appears.
        winId();
        if (windowHandle()) windowHandle()->setTransientParent(m_parentWindow->windowHandle());
    }
    show();
    setFocus(Qt::PopupFocusReason);
}

void CPicPopupView::ToolsChanged() { m_toolTip->RelayLeave(); }

// Also false when there is no parent or it has been deleted, since the QPointer is null then.
bool CPicPopupView::ParentEnabled() const { return m_parentWindow && m_parentWindow->isEnabled() && !m_parentBlocked; }

bool CPicPopupView::IsActive() const { return QApplication::activePopupWidget() == this || isActiveWindow(); }

void CPicPopupView::ActivateParent() {
    if (m_parentWindow) m_parentWindow->activateWindow();
}

int CPicPopupView::RunModalLoop() {
    // The end may be requested before the loop starts. EndModalLoop then had no loop to exit, so
    // waiting here would never finish; the stored result is returned at once.
    if (m_ended) return m_result;
    QEventLoop loop;
    m_loop = &loop;
    const int result = loop.exec(QEventLoop::DialogExec);
    m_loop = nullptr;
    // If the loop was left by something other than EndModalLoop, m_ended is still false and the
    // loop's own code is returned.
    return m_ended ? m_result : result;
}

void CPicPopupView::EndModalLoop(int result) {
    m_ended = true;
    m_result = result;
    if (m_loop) m_loop->exit(result);
}

void CPicPopupView::DestroyPopup() {
    // Set before hiding, so that a close event arriving from now on is not reported to the
    // presenter as a deactivation. The object itself stays alive and is merely hidden.
    m_destroyed = true;
    m_toolTip->RelayLeave();
    hide();
}

void CPicPopupView::ShowQuitBox(const std::string& text) {
    QMessageBox::information(m_parentWindow, QString(), QString::fromStdString(text));
}

// Queued, so the quit is handled from an event loop later and not inside the current call.
void CPicPopupView::RepostQuit() { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); }

bool CPicPopupView::eventFilter(QObject* watched, QEvent* event) {
    // While the picker runs, a quit is swallowed and handed to the presenter, which can repeat it
    // with RepostQuit. Once it is no longer running, the event passes through and the application
    // can end.
    if (watched == qApp && event->type() == QEvent::Quit && m_presenter.Running()) {
        m_presenter.OnQuitRequest();
        return true;
    }
    // The parent is "disabled" by holding back its input: disabling the widget would repaint it greyed.
    if (m_parentBlocked && m_parentWindow && IsInputEvent(event->type())) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Children are checked too, because mouse and key events are delivered to the control
        // concerned and not just to its window.
        if (widget && (widget == m_parentWindow || m_parentWindow->isAncestorOf(widget))) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CPicPopupView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CQtSkinCanvas canvas(painter);
    // The presenter's cell size includes padding, which is removed to get the picture's size.
    // Pictures are scaled to this rectangle, so one of a different size still fits its cell.
    const SkinRect cell{0, 0, m_presenter.CellWidth() - CPicPopup::kCellPadding,
                        m_presenter.CellHeight() - CPicPopup::kCellPadding};
    m_presenter.Paint(canvas, [&](int index, int x, int y) {
        if (index < 0 || index >= int(m_pictures.size())) return;
        painter.drawImage(QRect(x, y, cell.Width(), cell.Height()), m_pictures[index]);
    });
}

void CPicPopupView::mousePressEvent(QMouseEvent* event) {
    // A press outside would close a Qt popup at once; the picker decides on the release instead.
    event->accept();
}

void CPicPopupView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    m_presenter.OnMouseMove(p.x(), p.y());
    m_toolTip->RelayMouseMove(p);
}

void CPicPopupView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    m_presenter.OnLButtonUp(p.x(), p.y());
}

void CPicPopupView::keyPressEvent(QKeyEvent* event) { m_presenter.OnKeyDown(KeyOf(event->key())); }

void CPicPopupView::closeEvent(QCloseEvent* event) {
    // Qt closes popups by itself (another application activated, the window system's own reasons).
    if (!m_destroyed) m_presenter.OnActivate(false);
    QWidget::closeEvent(event);
}

// Without a button the picker opens relative to the mouse cursor and has no parent window. Its
// left edge lies kPlaceLeft to the left of that point: with the 150 pixels named in the header, a
// button at x 400 gives 250.
int RunPicPopup(QWidget* emoticonButton, const std::vector<QImage>& pictures, const std::vector<QString>& toolTips) {
    QWidget* parentWindow = emoticonButton ? emoticonButton->window() : nullptr;
    const QPoint at = emoticonButton ? emoticonButton->mapToGlobal(QPoint(0, 0)) : QCursor::pos();
    CPicPopupView view(parentWindow, pictures);
    CPicPopup& picker = view.Presenter();
    const QColor menuText = QApplication::palette("QMenu").color(QPalette::Active, QPalette::WindowText);
    picker.SetColours(CPicPopup::kGridLine, CPicPopup::kHoverFrame,
                      CPicPopup::ArrowColour({menuText.red(), menuText.green(), menuText.blue()}));
    std::vector<std::string> texts;
    texts.reserve(toolTips.size());
    for (const QString& t : toolTips) texts.push_back(CQtSkinCanvas::ToGbk(t));
    // The first picture sets the size for the whole grid; an empty list gives 0 by 0.
    const int width = pictures.empty() ? 0 : pictures[0].width();
    const int height = pictures.empty() ? 0 : pictures[0].height();
    picker.Create(at.x() - CPicPopup::kPlaceLeft, at.y(), int(pictures.size()), width, height, texts);
    const int result = picker.DoModal();
    // The hovered index counts as the choice just when the run ended with kChosen; a dismissed
    // picker may still have a hovered cell, hence the check.
    return result == CPicPopup::kChosen ? picker.HoveredIndex() : -1;
}

}  // namespace zq
