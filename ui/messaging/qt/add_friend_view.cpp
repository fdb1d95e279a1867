/*
 * Puts the message edit and the two buttons of a friend request on the skinned window and
 * translates between Qt and the dialog's interface. Text goes in as GBK and comes out as GBK or
 * UTF-8, while clicks and Escape go to the bound dialog as OnCommand. The edit exists from
 * construction, but a button only after AttachTextButton, so lookups before that find none.
 */
#include "ui/messaging/qt/add_friend_view.h"

#include <QPlainTextEdit>

#include "ui/messaging/qt/request_button.h"
#include "ui/messaging/qt/window_text.h"
#include "ui/shell/qt/skin_button_view.h"
#include "ui/shell/skin_font.h"

namespace zq {

namespace {
// SkinRect's right and bottom lie one past the last pixel, unlike QRect::right(), hence x plus
// width: the fallback edit place gives {6, 58, 294, 168}.
SkinRect ToSkinRect(const QRect& g) { return {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()}; }
}  // namespace

CAddFriendView::CAddFriendView() : CRequestWindow(CAddFriendDlg::kTemplateId, QSize(300, 215)) {
    setObjectName(QStringLiteral("add-friend"));
    m_edit = new QPlainTextEdit(this);
    m_edit->setFont(CQtSkinCanvas::FontFor(CSkinFont()));
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setGeometry(TemplateRect(CAddFriendDlg::kMessageEditId, QRect(6, 58, 288, 110)));
}

CSkinButtonView* CAddFriendView::TextButton(int id) const {
    const auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

void CAddFriendView::AttachTextButton(int id, CSkinTextButton& button) {
    const bool ok = id == CAddFriendDlg::kOkId;
    const QRect place = TemplateRect(id, ok ? QRect(150, 178, 69, 30) : QRect(225, 178, 69, 30));
    // m_dlg is read at the click, not captured now, so a click without a bound dialog does
    // nothing.
    m_buttons[id] = MakeRequestButton(this, id, button, place, TemplateText(id, ok ? "确定" : "取消"), [this, id] {
        if (m_dlg) m_dlg->OnCommand(id);
    });
}

void CAddFriendView::SetControlText(int id, const std::string& gbk) {
    if (id != CAddFriendDlg::kMessageEditId) return;
    // Marks belong to positions in the old text, so they go before the new one arrives.
    m_edit->setExtraSelections({});
    m_edit->setPlainText(FromWindowText(gbk));
}

std::string CAddFriendView::ControlUtf8(int id) const {
    return id == CAddFriendDlg::kMessageEditId ? ToWindowUtf8(m_edit->toPlainText()) : std::string();
}

void CAddFriendView::MarkUnsendable(int id, const std::vector<TextRange>& ranges) {
    if (id == CAddFriendDlg::kMessageEditId) MarkEditRanges(*m_edit, ranges);
}

std::string CAddFriendView::ControlText(int id) const {
    return id == CAddFriendDlg::kMessageEditId ? ToWindowText(m_edit->toPlainText()) : std::string();
}

void CAddFriendView::FocusControl(int id) {
    if (id == CAddFriendDlg::kMessageEditId) m_edit->setFocus(Qt::OtherFocusReason);
}

void CAddFriendView::ShowAndActivate() {
    // Renewed at each show, so the name follows the dialog's present target: id 7 gives
    // "add-friend-7".
    if (m_dlg) setObjectName(QStringLiteral("add-friend-%1").arg(m_dlg->TargetId()));
    CRequestWindow::ShowAndActivate();
}

SkinRect CAddFriendView::ControlRect(int id) const {
    if (id == CAddFriendDlg::kMessageEditId) return ToSkinRect(m_edit->geometry());
    if (CSkinButtonView* button = TextButton(id)) return ToSkinRect(button->geometry());
    return {};
}

void CAddFriendView::reject() {
    if (m_dlg) m_dlg->OnCommand(CAddFriendDlg::kCancelId);
}

}  // namespace zq
