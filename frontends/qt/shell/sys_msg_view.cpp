/*
 * Carries out a dialog's view calls on a Qt window and reports back to the bound CSysMsgDlg.
 * Attached controls go into one map by id, which ShowControl searches. Button clicks reach the
 * dialog's OnCommand, and close requests its OnClose.
 */
#include "frontends/qt/shell/sys_msg_view.h"

#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/skin_button_view.h"
#include "frontends/qt/shell/skin_edit_view.h"
#include "frontends/qt/shell/window_placement.h"

namespace zq {

CSysMsgView::CSysMsgView(QWidget* parent, bool layered)
    : CSkinDialogView(parent, layered), m_template(CSysMsgDlg::kTemplateId, QSize(300, 200)) {
    resize(m_template.Size());
    // Closing must not destroy the window, since the object is used again after being hidden.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void CSysMsgView::Bind(CSysMsgDlg& dlg) {
    m_dlg = &dlg;
    SetSkin(&dlg);
}

void CSysMsgView::Create() { InitDialog(); }

void CSysMsgView::AttachTextButton(int id, CSkinTextButton& button) {
    // m_dlg is read at click time, so a click with no dialog bound does nothing.
    m_controls[id] = m_template.MakeSkinButton(this, id, button, [this](int command) {
        if (m_dlg) m_dlg->OnCommand(command);
    });
}

void CSysMsgView::AttachEdit(int id, CSkinEdit& edit) {
    m_presenterEdit = &edit;
    m_edit = m_template.MakeSkinEdit(this, id);
    m_controls[id] = m_edit;
}

void CSysMsgView::SetControlText(int id, const std::string& gbk) {
    // Text for another id, or before AttachEdit, is dropped.
    if (id == CSysMsgDlg::kTextEditId && m_edit) m_edit->setPlainText(CQtSkinCanvas::FromGbk(gbk));
}

void CSysMsgView::ShowControl(int id, bool show) {
    if (auto it = m_controls.find(id); it != m_controls.end()) it->second->setVisible(show);
}

void CSysMsgView::OnInitialised() {
    // The dialog locks its edit after attaching it.
    if (m_edit && m_presenterEdit) m_edit->Edit().SetReadOnlyTyping(m_presenterEdit->ReadOnlyTyping());
}

void CSysMsgView::CenterOnDesktop() { CenterOnScreen(*this); }

void CSysMsgView::ShowAndActivate() { ShowForeground(*this); }

void CSysMsgView::SendSysCommand(SysCommand command) {
    if (command == kSysClose && m_dlg)
        m_dlg->OnClose();
    else
        CSkinDialogView::SendSysCommand(command);
}

void CSysMsgView::reject() {
    // Escape and the window manager's close: the dialog's own close.
    if (m_dlg)
        m_dlg->OnClose();
    else
        CSkinDialogView::reject();
}

}  // namespace zq
