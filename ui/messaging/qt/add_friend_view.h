#pragma once
#include <map>

#include "ui/messaging/add_friend_dlg.h"
#include "ui/messaging/qt/request_window.h"

class QPlainTextEdit;

namespace zq {

class CSkinButtonView;

// "蓝鸽添加好友" (template 130): the message edit and the OK and cancel buttons on the skinned dialog.
// Found by its object name "add-friend-<target id>".
class CAddFriendView : public CRequestWindow<IAddFriendView, CAddFriendDlg> {
public:
    CAddFriendView();

    QPlainTextEdit* MessageEdit() const { return m_edit; }
    CSkinButtonView* TextButton(int id) const;

    void AttachTextButton(int id, CSkinTextButton& button) override;
    void SetControlText(int id, const std::string& gbk) override;
    std::string ControlText(int id) const override;
    std::string ControlUtf8(int id) const override;
    void MarkUnsendable(int id, const std::vector<TextRange>& ranges) override;
    void FocusControl(int id) override;
    void ShowAndActivate() override;
    void Invalidate() override { update(); }
    SkinRect ControlRect(int id) const override;

public:
    // Escape is the cancel button.
    void reject() override;

private:
    QPlainTextEdit* m_edit = nullptr;
    std::map<int, CSkinButtonView*> m_buttons;
};

}  // namespace zq
