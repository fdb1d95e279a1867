/*
 * Carries the send key and the show-message hot key between the caller and the page's controls:
 * Load stores and shows them, ReadControls takes the user's choices back.
 */
#include "ui/shell/hot_key_page.h"

#include "ui/shell/skin_painter.h"

namespace zq {

void CHotKeyPage::Load(int sendKey, int showMsg, HotKeyValue hotKey) {
    m_sendKey = sendKey;
    m_showMsg = showMsg;
    // Passing through the word cuts key and modifiers to one byte each: key 0x141 becomes 0x41.
    m_hotKey = HotKeyValue::FromWord(hotKey.ToWord());
    m_view.PutControls({m_sendKey, m_showMsg, m_hotKey});
}

void CHotKeyPage::ReadControls() {
    const HotKeyPageControls controls = m_view.GetControls();
    m_sendKey = controls.m_sendKey;
    m_showMsg = controls.m_showMsg;
    m_hotKey = HotKeyValue::FromWord(controls.m_hotKey.ToWord());
}

bool CHotKeyPage::OnEraseBkgnd(ISkinCanvas& dc) {
    CSettingsPage::OnEraseBkgnd(dc);
    CSkinPainter::DrawBitmap(229, 20, 40, dc);   // "发送消息"
    CSkinPainter::DrawBitmap(228, 20, 140, dc);  // "提取消息"
    return true;
}

}  // namespace zq
