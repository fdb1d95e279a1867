/*
 * Shows an invitation and passes what the user does to the bound CInviteDlg. The presenter
 * attaches its two buttons and sets the text; clicks, Escape and mouse movement over the inviter's
 * line go back to it. Handlers check m_dlg first, so they do nothing while no dialog is bound.
 * Drawing outside a paint event goes through DrawNow, which lends its callback to paintEvent for
 * one repaint.
 */
#include "frontends/qt/messaging/invite_view.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>

#include "frontends/qt/messaging/request_button.h"
#include "frontends/qt/messaging/window_text.h"
#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/skin_button_view.h"
#include "ui/shell/skin_font.h"

namespace zq {

namespace {
// The right and bottom edges are exclusive: QRect(6, 58, 288, 110) becomes 6, 58, 294, 168,
// whereas QRect::right() would give 293.
SkinRect ToSkinRect(const QRect& g) { return {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()}; }
}  // namespace

CInviteView::CInviteView() : CRequestWindow(CInviteDlg::kTemplateId, QSize(300, 215)) {
    setObjectName(QStringLiteral("invite"));
    m_edit = new QPlainTextEdit(this);
    m_edit->setFont(CQtSkinCanvas::FontFor(CSkinFont()));
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setGeometry(TemplateRect(CInviteDlg::kShownTextEditId, QRect(6, 58, 288, 110)));
}

CSkinButtonView* CInviteView::TextButton(int id) const {
    const auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

void CInviteView::AttachTextButton(int id, CSkinTextButton& button) {
    // Any id other than accept gets the refuse button's fallback place and caption.
    const bool accept = id == CInviteDlg::kAcceptId;
    const QRect place = TemplateRect(id, accept ? QRect(150, 178, 69, 30) : QRect(225, 178, 69, 30));
    m_buttons[id] = MakeRequestButton(this, id, button, place, TemplateText(id, accept ? "同意" : "拒绝"), [this, id] {
        if (m_dlg) m_dlg->OnCommand(id);
    });
}

void CInviteView::SetControlText(int id, const std::string& gbk) {
    if (id == CInviteDlg::kShownTextEditId) m_edit->setPlainText(FromWindowText(gbk));
}

void CInviteView::ShowAndActivate() {
    // The inviter's id is known once a dialog is bound, so the plain name from the constructor is
    // replaced here, before the window appears.
    if (m_dlg) setObjectName(QStringLiteral("invite-%1").arg(m_dlg->Invitation().m_inviterId));
    CRequestWindow::ShowAndActivate();
}

void CInviteView::CursorPos(int& x, int& y) const {
    const QPoint p = mapFromGlobal(QCursor::pos());
    x = p.x();
    y = p.y();
}

void CInviteView::DrawNow(const std::function<void(ISkinCanvas&)>& draw) {
    // Qt paints only inside a paint event: the drawing rides on an immediate repaint of the strip.
    m_drawNow = draw;
    // repaint() calls paintEvent before it returns, so the callback need not outlive this call.
    // The strip covers y 28 to 57, ending just above the text field's fallback place at 58.
    // Clearing the callback afterwards keeps it out of ordinary paints.
    repaint(QRect(0, 28, width(), 30));
    m_drawNow = nullptr;
}

SkinRect CInviteView::ControlRect(int id) const {
    if (id == CInviteDlg::kShownTextEditId) return ToSkinRect(m_edit->geometry());
    if (CSkinButtonView* button = TextButton(id)) return ToSkinRect(button->geometry());
    return {};
}

// The base reject is not called: Escape becomes the refuse command, and closing is left to the
// dialog.
void CInviteView::reject() {
    if (m_dlg) m_dlg->OnCommand(CInviteDlg::kRefuseId);
}

void CInviteView::paintEvent(QPaintEvent* event) {
    // The window's own picture comes first; the callback then draws on top of it.
    CRequestWindow::paintEvent(event);
    if (!m_drawNow) return;
    QPainter painter(this);
    CQtSkinCanvas canvas(painter);
    m_drawNow(canvas);
}

void CInviteView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (m_dlg) m_dlg->OnInviterLineHover(p.x(), p.y());
    CRequestWindow::mouseMoveEvent(event);
}

void CInviteView::mousePressEvent(QMouseEvent* event) {
    if (m_dlg && event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        m_dlg->OnInviterLinePress(p.x(), p.y());
    }
    CRequestWindow::mousePressEvent(event);
}

void CInviteView::leaveEvent(QEvent* event) {
    // The cursor left the window: the line is no longer under it.
    if (m_dlg) m_dlg->OnInviterLineHover(-1, -1);
    CRequestWindow::leaveEvent(event);
}

}  // namespace zq
