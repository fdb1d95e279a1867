/*
 * Runs a settings dialog whose pages hold the user's edits until apply or OK copies them into the
 * shared Settings and the user's setting file. Values flow from Settings into the pages at
 * initialisation, and again in Show after a close or a change of user; StoreAndSave carries them
 * back. Cancel stores nothing, so the next Show loads over the abandoned edits. Background
 * painting depends on one flag, which is set when a full repaint is wanted and cleared once it is
 * done.
 */
#include "ui/shell/settings_dlg.h"

#include <cstdio>

#include "config/user_paths.h"
#include "platform/ini_file.h"
#include "protocol/messages.h"
#include "ui/shell/shell_texts.h"
#include "ui/shell/skin_painter.h"

namespace zq {

// The dialog keeps references to the view, the pages' views and the context's objects, so all of
// them must outlive it.
CSettingsDlg::CSettingsDlg(ISettingsView& view, const SettingsPageViews& pages, const Context& context)
    : CSkinDialog(kTemplateId, view),
      m_view(view),
      m_context(context),
      m_infoPage(pages.info, context.shell),
      m_soundPage(pages.sound, context.notices),
      m_hotKeyPage(pages.hotKey),
      m_otherPage(pages.other) {}

void CSettingsDlg::SetProfile(const CProfileCard& card, int32_t member, int32_t memberExpiry) {
    m_infoPage.SetCard(card);
    m_member = member;
    m_memberExpiry = memberExpiry;
}

void CSettingsDlg::SetOwnProfile(const OwnProfile& own) {
    SetProfile(CProfileCard::FromOwnProfile(own), own.m_member, own.m_memberExpiry);
}

// The card is first filled from the own profile, then gender and figure are overwritten from the
// reply; membership level and expiry come from the reply alone.
void CSettingsDlg::SetOwnProfileReply(const ProfileReply& reply, const OwnProfile& own) {
    CProfileCard card = CProfileCard::FromOwnProfile(own);
    card.m_gender = reply.m_gender;
    card.m_figure = reply.m_figureFlag;
    SetProfile(card, reply.m_membership, reply.m_memberExpiry);
}

// Row 0 and any row out of range give the information page, so the result is a valid page for
// every input.
CSettingsPage& CSettingsDlg::Page(int row) {
    switch (row) {
        case 1:
            return m_soundPage;
        case 2:
            return m_hotKeyPage;
        case 3:
            return m_otherPage;
        default:
            return m_infoPage;
    }
}

bool CSettingsDlg::OnInitDialog(const ISkinBitmaps& bitmaps) {
    m_view.SetWindowText(ShellTexts::SettingsTitle());
    SetHasMinimiseButton(true);
    CSkinDialog::OnInitDialog(bitmaps);
    m_view.AttachTextButton(kApplyId, m_applyButton);
    m_view.AttachTextButton(kCancelId, m_cancelButton);
    m_view.AttachTextButton(kOkId, m_okButton);
    for (CSkinTextButton* b : {&m_applyButton, &m_cancelButton, &m_okButton}) b->OnAttached(bitmaps);

    m_infoPage.OnInitDialog(bitmaps);
    m_soundPage.OnInitDialog(bitmaps);
    // Each page is moved to the same rectangle, so just one may be visible at a time; row 0
    // starts, matching m_currentRow and the list selection below.
    for (int row = 0; row < kPageCount; ++row) {
        Page(row).View().MoveWindow(CSettingsPage::kPlace);
        Page(row).Show(row == 0);
    }
    m_currentRow = 0;
    LoadPages();

    std::vector<std::string> rows;
    for (int row = 0; row < kPageCount; ++row) rows.push_back(ShellTexts::PageRow(row));
    m_view.SetPageList(rows, kRowHeight);
    m_view.SelectPageRow(0);
    m_view.MoveControl(kPageListId, kPageListPlace);
    m_view.CenterOnDesktop();
    return true;
}

void CSettingsDlg::LoadPages() {
    const Settings& s = m_context.settings;
    // Remembered so that Show can tell when the signed-in user is no longer the one whose values
    // the pages hold.
    m_loadedUserId = m_context.own.m_userId;
    m_infoPage.Load();
    m_soundPage.Load(s.m_playSound, s.m_soundFile);
    m_hotKeyPage.Load(s.m_hotKeySend, s.m_hotKeyShowMsg, {s.m_hotKeyShowMsgVirtualCode, s.m_hotKeyShowMsgModifier});
    m_otherPage.Load(s.m_exitMode);
}

void CSettingsDlg::Show() {
    // Example: pages loaded for user 7 and still open are left alone while the id stays 7, but are
    // reloaded once it becomes 8. The selected page is not reset here, so a reopened dialog comes
    // back on the row it was left on.
    if (!m_open || m_loadedUserId != m_context.own.m_userId) {
        SetOwnProfile(m_context.own);
        LoadPages();
        m_repaintFrame = true;
        m_view.Invalidate();
        m_open = true;
    }
    m_view.ShowAndActivate();
}

void CSettingsDlg::OnCommand(int id) {
    switch (id) {
        case kApplyId:
            OnApply();
            return;
        case kOkId:
            OnOK();
            return;
        case kCancelId:
            OnCancel();
            return;
        default:
            CSkinDialog::OnCommand(id);
    }
}

void CSettingsDlg::OnApply() {
    if (StoreAndSave()) m_context.notices.ShowNotice(ShellTexts::SettingsApplied());
}

// Clearing m_open makes the next Show reload the pages. When the store is refused the flag stays
// set, so the edits survive another Show.
void CSettingsDlg::OnOK() {
    if (!StoreAndSave()) return;
    m_open = false;
    m_view.Close(kOkId);
}

void CSettingsDlg::OnCancel() {
    m_open = false;
    m_view.Close(kCancelId);
}

// The flag must be set along with Invalidate, because OnEraseBkgnd draws nothing without it and
// the old membership line would stay on screen.
void CSettingsDlg::OnPageSelected(int row) {
    m_currentRow = row;
    for (int r = 0; r < kPageCount; ++r) Page(r).Show(r == row);
    // The membership line belongs to the information page only.
    m_repaintFrame = true;
    m_view.Invalidate();
}

void CSettingsDlg::OnSize() {
    CSkinDialog::OnSize();
    m_repaintFrame = true;
}

bool CSettingsDlg::StoreAndSave() {
    // Checked before anything is written, so that a refusal leaves every value as it was.
    if (!m_soundPage.ReadControls()) return false;
    // Write failures are not reported: the kept value stays changed.
    Settings& s = m_context.settings;
    const std::string path = SettingPath(m_context.own.m_userId);

    // The in-memory value is updated first and the file is written from it, so both receive the
    // same number.
    s.m_playSound = m_soundPage.PlaySound() ? 1 : 0;
    s.m_soundFile = m_soundPage.SoundFile();
    WriteProfileInt(path, kSettingSection, "playsound", s.m_playSound);
    WriteProfileString(path, kSettingSection, "soundfile", s.m_soundFile);

    m_hotKeyPage.ReadControls();
    s.m_hotKeyShowMsg = m_hotKeyPage.ShowMsg();
    s.m_hotKeySend = m_hotKeyPage.SendKey();
    s.m_hotKeyShowMsgVirtualCode = m_hotKeyPage.HotKey().m_virtualKey;
    s.m_hotKeyShowMsgModifier = m_hotKeyPage.HotKey().m_modifiers;
    WriteProfileInt(path, kSettingSection, "HotKeyShowMsg", s.m_hotKeyShowMsg);
    WriteProfileInt(path, kSettingSection, "HotKeySend", s.m_hotKeySend);
    WriteProfileInt(path, kSettingSection, "HotKeyShowMsgvirtualcode", s.m_hotKeyShowMsgVirtualCode);
    WriteProfileInt(path, kSettingSection, "HotKeyShowMsgmodifier", s.m_hotKeyShowMsgModifier);
    // Called after the hot-key fields are updated, so the hook can read the new key from Settings.
    // It runs on every successful store, even when the key did not change, and may be left unset.
    if (m_reRegisterHotKey) m_reRegisterHotKey();

    m_otherPage.ReadControls();
    s.m_exitMode = m_otherPage.ExitMode();
    WriteProfileInt(path, kSettingSection, "ExitMode", s.m_exitMode);
    return true;
}

// The format is GBK, whose trail bytes start at 0x40, so a "%" byte can only be a real conversion
// mark. The date 2030, 3, 7 gives "您的会员资格将在2030年3月7日到期". The fixed text takes 26 bytes and three
// ints at most 33, well within the buffer.
std::string CSettingsDlg::FormatMemberExpiry(const CalendarDate& date) {
    char text[128];
    std::snprintf(text, sizeof text, ShellTexts::MemberExpiry().c_str(), date.m_year, date.m_month, date.m_day);
    return text;
}

std::optional<std::string> CSettingsDlg::MembershipLine() const {
    // The expiry second itself counts as expired: with an expiry of 1000 the line shows at 999 and
    // is gone at 1000.
    if (m_currentRow != 0 || m_member <= 0 || m_context.clock.NowSeconds() >= m_memberExpiry) return std::nullopt;
    return FormatMemberExpiry(m_context.clock.LocalDate(m_memberExpiry));
}

// Returns true even when it skips painting, so the caller gets the same answer whether or not
// anything was drawn.
bool CSettingsDlg::OnEraseBkgnd(ISkinCanvas& dc) {
    if (!m_repaintFrame) return true;
    CSkinDialog::OnEraseBkgnd(dc);
    const SkinRect c = m_view.ClientRect();
    CProfileCard::DrawTitleStrip(dc, 4, 28, 116);
    CSkinPainter::DrawTextAt(dc, 46, 36, 13, kSkinWhite, ShellTexts::SettingsHeading(), true);
    CProfileCard::DrawPanelFrame(dc, 4, 56, 119, c.bottom - 40);
    // Placed from the bottom edge like the panel frame above, so both follow a change of the
    // window's height.
    if (const std::optional<std::string> line = MembershipLine())
        CSkinPainter::DrawTextAt(dc, 10, c.bottom - 25, 13, kSkinWhite, *line, false);
    m_repaintFrame = false;
    return true;
}

}  // namespace zq
