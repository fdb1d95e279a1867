#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/own_profile.h"
#include "core/ports/notice_port.h"
#include "core/ports/shell_port.h"
#include "core/settings.h"
#include "ui/shell/hot_key_page.h"
#include "ui/shell/info_page.h"
#include "ui/shell/other_page.h"
#include "ui/shell/skin_dialog.h"
#include "ui/shell/skin_text_button.h"
#include "ui/shell/sound_page.h"
#include "ui/shell/wall_clock.h"

namespace zq {

struct ProfileReply;

class ISettingsView : public virtual ISkinDialogView {
public:
    virtual void AttachTextButton(int id, CSkinTextButton& button) = 0;
    // The owner-drawn page list 1028 (CPageListBox draws its rows).
    virtual void SetPageList(const std::vector<std::string>& gbkRows, int itemHeight) = 0;
    virtual void SelectPageRow(int row) = 0;
    virtual void MoveControl(int id, const SkinRect& rect) = 0;
    virtual void CenterOnDesktop() = 0;
    // Modeless: shows the window and brings it to the foreground.
    virtual void ShowAndActivate() = 0;
    // Modal: runs until Close and returns its result.
    virtual int RunModal() = 0;
    // Modeless: hides the window; modal: ends the run with `result` (1 OK, 2 cancel).
    virtual void Close(int result) = 0;
    virtual void Invalidate() = 0;
};

struct SettingsPageViews {
    IInfoPageView& info;
    ISoundPageView& sound;
    IHotKeyPageView& hotKey;
    IOtherPageView& other;
};

// "蓝鸽设置" (template 139): the page list and its four pages, "应用" (1013), "确定" (1) and "取消" (2).
// The values live in the main window's Settings; the dialog shows them when it opens and stores them on
// apply and OK into the user's setting file (section "common"). After storing the hot-key page it calls
// the re-register hook, where the main window registers its show-message hot key again.
class CSettingsDlg : public CSkinDialog {
public:
    static constexpr int kTemplateId = 139;
    static constexpr int kApplyId = 1013;
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;
    static constexpr int kPageListId = 1028;
    static constexpr int kPageCount = 4;
    static constexpr int kRowHeight = 30;
    static constexpr SkinRect kPageListPlace{5, 56, 5 + 113, 56 + 265};

    struct Context {
        Settings& settings;     // the main window's values
        const OwnProfile& own;  // the signed-in user: whose setting file, and the card of the modeless dialog
        INoticePort& notices;
        IShellPort& shell;
        const IWallClock& clock;
    };

    CSettingsDlg(ISettingsView& view, const SettingsPageViews& pages, const Context& context);

    // The information page's card and the membership, before the initialisation. The settings command's
    // dialog takes them from the own profile; the answer to a request for the own profile takes gender,
    // figure and membership from the reply and the rest from the login.
    void SetProfile(const CProfileCard& card, int32_t member, int32_t memberExpiry);
    void SetOwnProfile(const OwnProfile& own);
    void SetOwnProfileReply(const ProfileReply& reply, const OwnProfile& own);
    void SetReRegisterHotKeyHook(std::function<void()> hook) { m_reRegisterHotKey = std::move(hook); }

    bool OnInitDialog(const ISkinBitmaps& bitmaps) override;
    // The settings command. A window that was closed shows the main window's current values and the own
    // profile again (they may have changed since: a cancelled edit, the first-exit choice); one still open
    // keeps what the user is editing, unless the hall has handed over another user meanwhile (those
    // values are not his). Either way the window comes forward.
    void Show();
    // The own-profile answer: shown modally on the information page. Returns 1 (OK) or 2.
    int DoModal() { return m_view.RunModal() == kOkId ? kOkId : kCancelId; }

    void OnCommand(int id);
    // Apply and OK store only when every page's values can be stored; a refused page (a sound file
    // outside the program folder) has said why, and the window stays open as the user left it.
    void OnApply();
    void OnOK();
    void OnCancel();
    void OnPageSelected(int row);
    void OnSize();
    // Painted only while the repaint-frame flag is set (construction, size and page changes).
    bool OnEraseBkgnd(ISkinCanvas& dc) override;

    // Store and save: sound page, hot-key page (then the re-register hook), other page. False, with
    // nothing stored, when the sound page refused its values.
    bool StoreAndSave();
    // The membership line while the information page is visible, the level is above 0 and the expiry
    // lies ahead: the expiry's local date in "您的会员资格将在%d年%d月%d日到期".
    std::optional<std::string> MembershipLine() const;
    static std::string FormatMemberExpiry(const CalendarDate& date);

    int CurrentRow() const { return m_currentRow; }
    bool RepaintFrame() const { return m_repaintFrame; }
    bool IsOpen() const { return m_open; }
    int32_t Member() const { return m_member; }
    int32_t MemberExpiry() const { return m_memberExpiry; }
    CInfoPage& InfoPage() { return m_infoPage; }
    CSoundPage& SoundPage() { return m_soundPage; }
    CHotKeyPage& HotKeyPage() { return m_hotKeyPage; }
    COtherPage& OtherPage() { return m_otherPage; }
    CSettingsPage& Page(int row);
    CSkinTextButton& ApplyButton() { return m_applyButton; }

private:
    void LoadPages();

    ISettingsView& m_view;
    Context m_context;
    int32_t m_member = 0;
    int32_t m_memberExpiry = 0;
    CInfoPage m_infoPage;
    CSoundPage m_soundPage;
    CHotKeyPage m_hotKeyPage;
    COtherPage m_otherPage;
    CSkinTextButton m_applyButton;
    CSkinTextButton m_cancelButton;
    CSkinTextButton m_okButton;
    bool m_repaintFrame = true;
    bool m_open = false;  // shown by the settings command and not closed since
    int32_t m_loadedUserId = 0;  // whose values the pages show
    int m_currentRow = 0;
    std::function<void()> m_reRegisterHotKey;
};

}  // namespace zq
