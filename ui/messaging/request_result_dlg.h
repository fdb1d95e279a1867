#pragma once
#include <cstdint>
#include <string>

#include "ui/shell/skin_dialog.h"

namespace zq {

class CRequestResultDlg;

class IRequestResultView : public virtual ISkinDialogView {
public:
    // The view routes its window's events (initialisation, painting, close) to the dialog.
    virtual void Bind(CRequestResultDlg& dlg) = 0;
    // Makes the window from the template, modeless and hidden; the view then calls OnInitDialog.
    virtual void Create() = 0;
    virtual void CenterOnDesktop() = 0;
    virtual void ShowAndActivate() = 0;  // shown and brought to the foreground
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;
};

// The answer to the user's own friend request (template 132, no controls): titled with the other user's
// nickname, picture 199 when he accepted, 198 when he did not. One per answer; closing hides it.
class CRequestResultDlg : public CSkinDialog {
public:
    static constexpr int kTemplateId = 132;
    static constexpr int kAcceptedPicture = 199;
    static constexpr int kRefusedPicture = 198;

    CRequestResultDlg(IRequestResultView& view, const std::string& gbkTitle, uint8_t accepted);

    const std::string& Title() const { return m_title; }
    uint8_t Accepted() const { return m_accepted; }
    int Picture() const { return m_accepted ? kAcceptedPicture : kRefusedPicture; }
    IRequestResultView& DlgView() const { return m_view; }

    // Creates the window and shows it in front.
    void Open();

    bool OnInitDialog(const ISkinBitmaps& bitmaps) override;
    bool OnEraseBkgnd(ISkinCanvas& dc) override;
    void OnClose() { m_view.Hide(); }

private:
    IRequestResultView& m_view;
    std::string m_title;  // GBK
    uint8_t m_accepted = 0;
};

}  // namespace zq
