#pragma once

namespace zq {

// Edit control with two small changes: typing can be switched off while the text stays selectable,
// and the right-button release is kept from the control (no system context menu) and remembered
// for the owner, who shows its own menu.
class CSkinEdit {
public:
    void SetReadOnlyTyping(bool on) { m_readOnlyTyping = on; }
    bool ReadOnlyTyping() const { return m_readOnlyTyping; }
    bool RightButton() const { return m_rightButton; }
    void ClearRightButton() { m_rightButton = false; }

    // Each returns whether the message goes on to the control.
    bool OnChar() const { return !m_readOnlyTyping; }
    bool OnRButtonUp() {
        m_rightButton = true;
        return false;
    }
    bool OnLButtonDown() {
        m_rightButton = false;
        return true;
    }

private:
    bool m_readOnlyTyping = false;
    bool m_rightButton = false;
};

}  // namespace zq
