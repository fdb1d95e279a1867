#pragma once
#include <string>

#include "core/ports/shell_port.h"
#include "ui/shell/profile_card.h"
#include "ui/shell/settings_page.h"
#include "ui/shell/skin_edit.h"
#include "ui/shell/skin_text_button.h"

namespace zq {

class IInfoPageView : public virtual ISettingsPageView {
public:
    // The child control `id` is driven by the given presenter from now on.
    virtual void AttachTextButton(int id, CSkinTextButton& button) = 0;
    virtual void AttachEdit(int id, CSkinEdit& edit) = 0;
    virtual void SetControlText(int id, const std::string& gbk) = 0;
};

// Page 0 "个人资料" (template 141): the user's own profile card, the account in the read-only edit, and
// the member and point-centre pages. It stores nothing.
class CInfoPage : public CSettingsPage {
public:
    static constexpr int kTemplateId = 141;
    static constexpr int kAccountEditId = 1003;
    static constexpr int kMemberButtonId = 1026;
    static constexpr int kPointCentreButtonId = 1027;

    CInfoPage(IInfoPageView& view, IShellPort& shell)
        : CSettingsPage(kTemplateId, 0, view), m_view(view), m_shell(shell) {}

    void SetCard(const CProfileCard& card) { m_card = card; }
    const CProfileCard& Card() const { return m_card; }
    CSkinEdit& AccountEdit() { return m_edit; }
    CSkinTextButton& MemberButton() { return m_memberButton; }
    CSkinTextButton& PointCentreButton() { return m_pointCentreButton; }

    void OnInitDialog(const ISkinBitmaps& bitmaps);
    // Shows the card's account again (the card may have changed since).
    void Load();
    bool OnEraseBkgnd(ISkinCanvas& dc) override;
    void OnCommand(int id);

private:
    IInfoPageView& m_view;
    IShellPort& m_shell;
    CProfileCard m_card;
    CSkinEdit m_edit;
    CSkinTextButton m_memberButton;
    CSkinTextButton m_pointCentreButton;
};

}  // namespace zq
