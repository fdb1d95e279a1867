/*
 * Ties a QDialog to a CSkinDialog presenter: Qt events are passed to the presenter, which answers
 * through the ISkinDialogView calls implemented here. InitDialog, reached from showEvent or
 * Snapshot, sets the presenter up once, and resizes are passed on only after that has begun.
 * Painting and the window mask both come from OnEraseBkgnd, so the cut-out corners follow the
 * drawn background.
 */
#include "frontends/qt/shell/skin_dialog_view.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/skin_button_view.h"
#include "frontends/qt/shell/skin_control_colours.h"

namespace zq {

CSkinDialogView::CSkinDialogView(QWidget* parent, bool layered) : QDialog(parent), m_allowLayered(layered) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Qt does not erase before paintEvent, so OnEraseBkgnd has to cover the whole client area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends moves only while a button is held, and the presenter could not
    // set the cursor on a plain hover.
    setMouseTracking(true);
}

CSkinDialogView::~CSkinDialogView() = default;

void CSkinDialogView::InitDialog() {
    // With no presenter the flag stays clear, so a show after SetSkin still initialises.
    if (m_initialised || !m_skin) return;
    m_initialised = true;
    m_skin->OnInitDialog(CQtSkinBitmaps::Instance());
    // Runs before the colouring below, so a palette the derived view gives its controls here is
    // kept.
    OnInitialised();
    // Labels and boxes of the dialog are drawn on the skin: white text, no background of their own.
    new CSkinControlColouring(this, kSkinWhite);
    // resizeEvent skips the mask until initialisation, so the first one is built here.
    UpdateMask();
}

CSkinButtonView* CSkinDialogView::Button(int id) const {
    auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

SkinRect CSkinDialogView::ClientRect() const { return {0, 0, width(), height()}; }

SkinRect CSkinDialogView::WindowRect() const {
    const QRect g = geometry();
    // Right and bottom are exclusive: a 300 by 200 window at (10, 20) gives {10, 20, 310, 220}.
    return {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

std::string CSkinDialogView::WindowText() const { return CQtSkinCanvas::ToGbk(windowTitle()); }

void CSkinDialogView::SetWindowText(const std::string& gbk) {
    setWindowTitle(CQtSkinCanvas::FromGbk(gbk));
    update();
}

bool CSkinDialogView::EnableColourKey(SkinRgb) {
    m_colourKey = m_allowLayered;
    return m_colourKey;
}

void CSkinDialogView::CreateButton(int id, CSkinImageButton& button) {
    auto* view = new CSkinButtonView(button, id, this);
    m_buttons[id] = view;
    connect(view, &QAbstractButton::clicked, this, [this, id] {
        if (m_skin) m_skin->OnCommand(id);
    });
    view->show();
}

void CSkinDialogView::MoveButton(int id, int x, int y) {
    if (CSkinButtonView* b = Button(id)) b->move(x, y);
}

void CSkinDialogView::SendSysCommand(SysCommand command) {
    if (command == kSysClose)
        reject();
    else
        showMinimized();
}

void CSkinDialogView::StartSystemMove() {
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    // No window manager to ask (offscreen, bare X): move by hand until the release.
    m_manualMove = true;
    // Distance from the window's corner to the press point: a press at (110, 70) in a window at
    // (100, 50) gives (10, 20), and a pointer at (130, 90) then puts the window at (120, 70).
    m_moveOffset = m_pressGlobal - pos();
}

void CSkinDialogView::SetCursorShape(SkinCursor cursor) {
    switch (cursor) {
        case SkinCursor::kSizeNWSE: setCursor(Qt::SizeFDiagCursor); break;
        case SkinCursor::kSizeNESW: setCursor(Qt::SizeBDiagCursor); break;
        case SkinCursor::kSizeWE: setCursor(Qt::SizeHorCursor); break;
        case SkinCursor::kSizeNS: setCursor(Qt::SizeVerCursor); break;
        default: unsetCursor(); break;
    }
}

void CSkinDialogView::MoveWindow(const SkinRect& r) {
    setGeometry(r.left, r.top, r.Width(), r.Height());
    show();
}

SkinRect CSkinDialogView::ControlRect(int id) const {
    auto it = m_controls.find(id);
    if (it == m_controls.end()) return {};
    const QRect& q = it->second;
    return {q.x(), q.y(), q.x() + q.width(), q.y() + q.height()};
}

void CSkinDialogView::showEvent(QShowEvent* event) {
    InitDialog();
    QDialog::showEvent(event);
}

void CSkinDialogView::paintEvent(QPaintEvent*) {
    if (!m_skin) return;
    QPainter painter(this);
    CQtSkinCanvas canvas(painter);
    m_skin->OnEraseBkgnd(canvas);
}

void CSkinDialogView::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (!m_skin || !m_initialised) return;
    m_skin->OnSize();
    UpdateMask();
}

void CSkinDialogView::UpdateMask() {
    if (!m_colourKey || !m_skin || width() <= 0 || height() <= 0) {
        clearMask();
        return;
    }
    // The colour key, the way a screen without layered windows can show it: every magenta pixel of
    // the background is cut out of the window.
    QImage background(size(), QImage::Format_RGB32);
    // Pixels the presenter leaves unpainted are black, not magenta, and so stay part of the
    // window.
    background.fill(Qt::black);
    {
        QPainter painter(&background);
        CQtSkinCanvas canvas(painter);
        m_skin->OnEraseBkgnd(canvas);
    }
    // Matching pixels come out white, which QBitmap treats as outside the mask. The match is
    // exact: (255, 0, 254) would stay visible.
    const QImage keyMask = background.createMaskFromColor(qRgb(255, 0, 255), Qt::MaskInColor);
    setMask(QBitmap::fromImage(keyMask));
}

QImage CSkinDialogView::Snapshot() {
    InitDialog();
    const QImage shown = grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QImage out(shown.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    // Without a mask there is no clip, and the whole picture is copied.
    if (!mask().isEmpty()) painter.setClipRegion(mask());
    painter.drawImage(0, 0, shown);
    return out;
}

void CSkinDialogView::mousePressEvent(QMouseEvent* event) {
    if (m_skin && event->button() == Qt::LeftButton) {
        const QPoint g = event->globalPosition().toPoint();
        // Stored before the presenter is called, because StartSystemMove, if called from
        // OnLButtonDown, computes its offset from it.
        m_pressGlobal = g;
        m_skin->OnLButtonDown(event->position().toPoint().y(), g.x(), g.y());
    }
    QDialog::mousePressEvent(event);
}

void CSkinDialogView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint g = event->globalPosition().toPoint();
    const bool leftDown = event->buttons() & Qt::LeftButton;
    if (m_manualMove && leftDown) {
        move(g - m_moveOffset);
        return;
    }
    if (m_skin) {
        // During a resize the cursor shape is left as it was, even when the pointer runs off the
        // border.
        if (!m_skin->Resizing()) m_skin->OnSetCursor(g.x(), g.y());
        m_skin->OnMouseMove(g.x(), g.y(), leftDown);
    }
    QDialog::mouseMoveEvent(event);
}

void CSkinDialogView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_manualMove = false;
        if (m_skin) m_skin->OnLButtonUp();
    }
    QDialog::mouseReleaseEvent(event);
}

}  // namespace zq
