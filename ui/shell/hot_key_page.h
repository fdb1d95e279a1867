#pragma once
#include "ui/shell/settings_page.h"

namespace zq {

// The hot-key control's value: the virtual key (its low byte) and the flags 1 Shift, 2 Ctrl, 4 Alt (its
// high byte), as "HotKeyShowMsgvirtualcode" and "HotKeyShowMsgmodifier" keep them.
struct HotKeyValue {
    int m_virtualKey = 0;
    int m_modifiers = 0;
    bool operator==(const HotKeyValue&) const = default;
    static HotKeyValue FromWord(int word) { return {word & 0xFF, (word >> 8) & 0xFF}; }
    int ToWord() const { return (m_virtualKey & 0xFF) | ((m_modifiers & 0xFF) << 8); }
};

// Radio groups 1016/1017 and 1031/1019 (the index of the checked button, -1 for none) and control 1032.
struct HotKeyPageControls {
    int m_sendKey = 0;  // 0: Alt+S sends, Enter breaks the line; 1: Enter sends, Alt+Enter breaks the line
    int m_showMsg = 0;  // 0: Ctrl+Alt+X; 1: the key of control 1032
    HotKeyValue m_hotKey;
    bool operator==(const HotKeyPageControls&) const = default;
};

class IHotKeyPageView : public virtual ISettingsPageView {
public:
    virtual void PutControls(const HotKeyPageControls& controls) = 0;
    virtual HotKeyPageControls GetControls() const = 0;
};

// Page 2 "快捷键设置" (template 142): the chat window's send key and the show-message hot key.
class CHotKeyPage : public CSettingsPage {
public:
    static constexpr int kTemplateId = 142;
    static constexpr int kSendAltSId = 1016;
    static constexpr int kSendEnterId = 1017;
    static constexpr int kShowMsgDefaultId = 1031;
    static constexpr int kShowMsgCustomId = 1019;
    static constexpr int kHotKeyControlId = 1032;

    explicit CHotKeyPage(IHotKeyPageView& view) : CSettingsPage(kTemplateId, 2, view), m_view(view) {}

    int SendKey() const { return m_sendKey; }
    int ShowMsg() const { return m_showMsg; }
    HotKeyValue HotKey() const { return m_hotKey; }

    void Load(int sendKey, int showMsg, HotKeyValue hotKey);
    void ReadControls();
    // Adds the two group pictures to the page's background.
    bool OnEraseBkgnd(ISkinCanvas& dc) override;

private:
    IHotKeyPageView& m_view;
    int m_sendKey = 0;
    int m_showMsg = 0;
    HotKeyValue m_hotKey;
};

}  // namespace zq
