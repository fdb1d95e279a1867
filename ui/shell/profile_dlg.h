#pragma once
#include <string>

#include "core/ports/shell_port.h"
#include "ui/shell/profile_card.h"
#include "ui/shell/skin_dialog.h"
#include "ui/shell/skin_edit.h"
#include "ui/shell/skin_text_button.h"

namespace zq {

class IProfileView : public virtual ISkinDialogView {
public:
    virtual void AttachTextButton(int id, CSkinTextButton& button) = 0;
    virtual void AttachEdit(int id, CSkinEdit& edit) = 0;
    virtual void SetControlText(int id, const std::string& gbk) = 0;
    virtual void CenterOnDesktop() = 0;
    // Modal (the view calls OnInitDialog and routes the buttons to OnCommand); the id EndDialog was given.
    virtual int RunModal() = 0;
    virtual void EndDialog(int result) = 0;
};

// Another user's profile (template 147), shown modally for a profile answer: title "%s的个人资料" with the
// nickname, the account in the read-only edit 1003, the profile card, "成为会员" (1026) and "负分清零" (1027)
// opening the portal's member and point-centre pages, "关闭" (1). Nothing is saved.
class CProfileDlg : public CSkinDialog {
public:
    static constexpr int kTemplateId = 147;
    static constexpr int kCloseButtonId = 1;
    static constexpr int kAccountEditId = 1003;
    static constexpr int kMemberButtonId = 1026;
    static constexpr int kPointCentreButtonId = 1027;

    CProfileDlg(IProfileView& view, IShellPort& shell) : CSkinDialog(kTemplateId, view), m_view(view), m_shell(shell) {}

    // Before showing.
    void SetCard(const CProfileCard& card) { m_card = card; }
    const CProfileCard& Card() const { return m_card; }
    int DoModal() { return m_view.RunModal(); }

    // "%s的个人资料" with the nickname (GBK).
    static std::string Title(const std::string& gbkNickname);

    bool OnInitDialog(const ISkinBitmaps& bitmaps) override;
    bool OnEraseBkgnd(ISkinCanvas& dc) override;
    void OnCommand(int id);

    CSkinEdit& AccountEdit() { return m_edit; }
    CSkinTextButton& MemberButton() { return m_memberButton; }
    CSkinTextButton& PointCentreButton() { return m_pointCentreButton; }

private:
    IProfileView& m_view;
    IShellPort& m_shell;
    CProfileCard m_card;
    CSkinEdit m_edit;
    CSkinTextButton m_memberButton;
    CSkinTextButton m_pointCentreButton;
    CSkinTextButton m_closeTextButton;
};

}  // namespace zq
