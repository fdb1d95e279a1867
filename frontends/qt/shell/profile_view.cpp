/*
 * Shows another user's profile card as a modal dialog whose buttons report to CProfileDlg. Bind
 * and the Attach calls come before RunModal.
 */
#include "frontends/qt/shell/profile_view.h"

#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/skin_edit_view.h"
#include "frontends/qt/shell/window_placement.h"

namespace zq {

CProfileView::CProfileView(QWidget* parent, bool layered)
    : CSkinDialogView(parent, layered), m_template(CProfileDlg::kTemplateId, QSize(420, 336)) {
    resize(m_template.Size());
}

void CProfileView::Bind(CProfileDlg& dlg) {
    m_dlg = &dlg;
    SetSkin(&dlg);
}

void CProfileView::AttachTextButton(int id, CSkinTextButton& button) {
    m_template.MakeSkinButton(this, id, button, [this](int command) {
        // Read when the button is clicked, so buttons may be attached before Bind.
        if (m_dlg) m_dlg->OnCommand(command);
    });
}

void CProfileView::AttachEdit(int id, CSkinEdit& edit) {
    m_presenterEdit = &edit;
    m_edit = m_template.MakeSkinEdit(this, id);
}

void CProfileView::SetControlText(int id, const std::string& gbk) {
    // Other ids are ignored, and so is the account text if the edit has not been attached yet.
    if (id == CProfileDlg::kAccountEditId && m_edit) m_edit->setPlainText(CQtSkinCanvas::FromGbk(gbk));
}

void CProfileView::OnInitialised() {
    // Copies the presenter's read-only setting to the visible edit, which needs AttachEdit to have
    // run.
    if (m_edit && m_presenterEdit) m_edit->Edit().SetReadOnlyTyping(m_presenterEdit->ReadOnlyTyping());
}

void CProfileView::CenterOnDesktop() { CenterOnScreen(*this); }

int CProfileView::RunModal() {
    InitDialog();
    return exec();
}

}  // namespace zq
