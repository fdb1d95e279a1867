#pragma once
#include <functional>
#include <string>

#include "ui/shell/skin_dialog.h"
#include "ui/shell/skin_edit.h"
#include "ui/shell/skin_text_button.h"

namespace zq {

class CSysMsgDlg;

class ISysMsgView : public virtual ISkinDialogView {
public:
    // The view routes its window's events (initialisation, painting, commands, close) to the dialog.
    virtual void Bind(CSysMsgDlg& dlg) = 0;
    // Makes the window from the template, modeless and hidden; the view then calls OnInitDialog.
    virtual void Create() = 0;
    virtual void AttachTextButton(int id, CSkinTextButton& button) = 0;
    virtual void AttachEdit(int id, CSkinEdit& edit) = 0;
    virtual void SetControlText(int id, const std::string& gbk) = 0;
    virtual void ShowControl(int id, bool show) = 0;
    virtual void CenterOnDesktop() = 0;
    virtual void ShowAndActivate() = 0;
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;
};

// "系统消息" (template 137): a text the server sent, read-only in edit 1035, "关闭" (1) and, for gift notices,
// "查看" (2, created hidden) opening the gift system's login page for the user. One per notice.
class CSysMsgDlg : public CSkinDialog {
public:
    static constexpr int kTemplateId = 137;
    static constexpr int kCloseButtonId = 1;
    static constexpr int kViewButtonId = 2;
    static constexpr int kTextEditId = 1035;

    // The gift page opener takes the page's address (a web panel, or the default browser without one).
    using PageOpener = std::function<void(const std::string& url)>;

    CSysMsgDlg(ISysMsgView& view, const std::string& gbkText, bool showViewButton, PageOpener openGiftPage);

    const std::string& Text() const { return m_text; }
    bool ShowViewButton() const { return m_showViewButton; }
    bool Closed() const { return m_closed; }
    CSkinEdit& TextEdit() { return m_edit; }
    ISysMsgView& DlgView() const { return m_view; }

    // Creates the window and shows it.
    void Open();

    // "username=%s&userpwd=%s&logintype=3" on the configured host (CMainLinks::GiftPageUrl).
    static std::string GiftLoginUrl(const std::string& userName, const std::string& password);
    void SetGiftLogin(const std::string& userName, const std::string& password) {
        m_userName = userName, m_password = password;
    }

    bool OnInitDialog(const ISkinBitmaps& bitmaps) override;
    bool OnEraseBkgnd(ISkinCanvas& dc) override;
    void OnCommand(int id);
    // Button 1 and the caption's close button end the window.
    void OnClose();

private:
    ISysMsgView& m_view;
    std::string m_text;  // GBK
    bool m_showViewButton = false;
    PageOpener m_openGiftPage;
    std::string m_userName, m_password;
    CSkinEdit m_edit;
    CSkinTextButton m_viewButton;
    CSkinTextButton m_closeTextButton;
    bool m_closed = false;
};

}  // namespace zq
