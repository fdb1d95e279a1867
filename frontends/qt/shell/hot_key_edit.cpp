/*
 * Turns key presses into a hot-key combination and shows it as text in a read-only line edit. A
 * press goes through event, which lets a plain Tab move the focus, to keyPressEvent, which maps
 * the Qt key and modifiers to a virtual key and flags. SetValue stores the result and redraws it,
 * then keyPressEvent emits ValueChanged. While just modifiers are held the text runs ahead of
 * m_value; ShowValue brings the two together again. SetValue itself emits nothing, so loading a
 * value from code does not look like user input.
 */
#include "frontends/qt/shell/hot_key_edit.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

#include "ui/shell/show_msg_hot_key.h"

namespace zq {

namespace {

struct KeyName {
    int virtualKey;
    const char* name;
};

// Names of the keys that are neither letters, digits nor function keys, as the control shows them.
constexpr KeyName kKeyNames[] = {
    {0x08, "Backspace"},   {0x09, "Tab"},     {0x0D, "Enter"}, {0x13, "Pause"},
    {0x14, "Caps Lock"},   {0x1B, "Esc"},     {0x20, "Space"}, {0x21, "Page Up"},
    {0x22, "Page Down"},   {0x23, "End"},     {0x24, "Home"},  {0x25, "Left"},
    {0x26, "Up"},          {0x27, "Right"},   {0x28, "Down"},  {0x2C, "Print Screen"},
    {0x2D, "Insert"},      {0x2E, "Delete"},  {0x6A, "Num *"}, {0x6B, "Num +"},
    {0x6D, "Num -"},       {0x6E, "Num Del"}, {0x6F, "Num /"}, {0x90, "Num Lock"},
    {0x91, "Scroll Lock"}, {0xBA, ";"},       {0xBB, "="},     {0xBC, ","},
    {0xBD, "-"},           {0xBE, "."},       {0xBF, "/"},     {0xC0, "`"},
    {0xDB, "["},           {0xDC, "\\"},      {0xDD, "]"},     {0xDE, "'"},
};

struct KeyMap {
    int qtKey;
    int virtualKey;
};

// Qt reports the character a key produces, so one physical key can arrive under two codes: Shift+;
// comes as Key_Colon and must still give 0xBA, and Shift+Tab comes as Key_Backtab and gives 0x09.
// The Shift itself is kept in the flags.
constexpr KeyMap kKeyMap[] = {
    {Qt::Key_Backspace, 0x08},
    {Qt::Key_Tab, 0x09},
    {Qt::Key_Backtab, 0x09},
    {Qt::Key_Return, 0x0D},
    {Qt::Key_Enter, 0x0D},
    {Qt::Key_Pause, 0x13},
    {Qt::Key_CapsLock, 0x14},
    {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},
    {Qt::Key_PageUp, 0x21},
    {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},
    {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},
    {Qt::Key_Print, 0x2C},
    {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},
    {Qt::Key_NumLock, 0x90},
    {Qt::Key_ScrollLock, 0x91},
    // the punctuation keys of a US keyboard, shifted or not
    {Qt::Key_Semicolon, 0xBA},
    {Qt::Key_Colon, 0xBA},
    {Qt::Key_Equal, 0xBB},
    {Qt::Key_Plus, 0xBB},
    {Qt::Key_Comma, 0xBC},
    {Qt::Key_Less, 0xBC},
    {Qt::Key_Minus, 0xBD},
    {Qt::Key_Underscore, 0xBD},
    {Qt::Key_Period, 0xBE},
    {Qt::Key_Greater, 0xBE},
    {Qt::Key_Slash, 0xBF},
    {Qt::Key_Question, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0},
    {Qt::Key_AsciiTilde, 0xC0},
    {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_BraceLeft, 0xDB},
    {Qt::Key_Backslash, 0xDC},
    {Qt::Key_Bar, 0xDC},
    {Qt::Key_BracketRight, 0xDD},
    {Qt::Key_BraceRight, 0xDD},
    {Qt::Key_Apostrophe, 0xDE},
    {Qt::Key_QuoteDbl, 0xDE},
    // shifted digits
    {Qt::Key_Exclam, 0x31},
    {Qt::Key_At, 0x32},
    {Qt::Key_NumberSign, 0x33},
    {Qt::Key_Dollar, 0x34},
    {Qt::Key_Percent, 0x35},
    {Qt::Key_AsciiCircum, 0x36},
    {Qt::Key_Ampersand, 0x37},
    {Qt::Key_Asterisk, 0x38},
    {Qt::Key_ParenLeft, 0x39},
    {Qt::Key_ParenRight, 0x30},
};

}  // namespace

CHotKeyEdit::CHotKeyEdit(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);  // the text is the control's, typing goes into the combination
    setFocusPolicy(Qt::StrongFocus);
    ShowValue();
}

void CHotKeyEdit::SetValue(HotKeyValue value) {
    // The round trip through the packed word leaves just what that word can carry, so the shown
    // value equals the one that would be saved and loaded.
    m_value = HotKeyValue::FromWord(value.ToWord());
    ShowValue();
}

// The number pad is tried first because its keys share Qt codes with the main block: pad 5 gives
// 0x65 but the digit row gives 0x35, and pad * gives 0x6A while Shift+8 gives 0x38. Pad keys
// without a case here, such as Enter or the arrows, fall through to the common ranges and the
// table.
int CHotKeyEdit::VirtualKeyFromQt(int qtKey, bool keypad) {
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 0x60 + (qtKey - Qt::Key_0);
        switch (qtKey) {
            case Qt::Key_Asterisk:
                return 0x6A;
            case Qt::Key_Plus:
                return 0x6B;
            case Qt::Key_Minus:
                return 0x6D;
            case Qt::Key_Period:
                return 0x6E;
            case Qt::Key_Slash:
                return 0x6F;
            default:
                break;
        }
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 0x41 + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 0x30 + (qtKey - Qt::Key_0);
    // Function keys are consecutive in both numberings, so F5 becomes 0x70 + 4 = 0x74.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x70 + (qtKey - Qt::Key_F1);
    for (const KeyMap& k : kKeyMap)
        if (k.qtKey == qtKey) return k.virtualKey;
    return 0;
}

int CHotKeyEdit::FlagsFromQt(Qt::KeyboardModifiers modifiers) {
    int flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= kHotKeyControlShift;
    if (modifiers & Qt::ControlModifier) flags |= kHotKeyControlCtrl;
    if (modifiers & Qt::AltModifier) flags |= kHotKeyControlAlt;
    return flags;
}

// Builds the prefixes in the fixed order Ctrl, Shift, Alt, whatever order the keys were pressed
// in. With key 0 and a flag set the text ends in the open " + ", which keyPressEvent uses as the
// preview of an unfinished combination.
QString CHotKeyEdit::Text(HotKeyValue value) {
    QString text;
    if (value.m_modifiers & kHotKeyControlCtrl) text += "Ctrl + ";
    if (value.m_modifiers & kHotKeyControlShift) text += "Shift + ";
    if (value.m_modifiers & kHotKeyControlAlt) text += "Alt + ";
    const int vk = value.m_virtualKey;
    if ((vk >= 0x41 && vk <= 0x5A) || (vk >= 0x30 && vk <= 0x39))
        text += QChar(vk);
    else if (vk >= 0x60 && vk <= 0x69)
        text += QString("Num %1").arg(vk - 0x60);
    else if (vk >= 0x70 && vk <= 0x87)
        text += QString("F%1").arg(vk - 0x70 + 1);
    else if (vk != 0) {
        // The hexadecimal form is the fallback for a key that kKeyNames lacks. toUpper also raises
        // the prefix, so it is put back: 0x5b becomes 0X5B and then 0x5B.
        QString name = QString("0x%1").arg(vk, 2, 16, QChar('0')).toUpper().replace("0X", "0x");
        for (const KeyName& k : kKeyNames)
            if (k.virtualKey == vk) name = k.name;
        text += name;
    }
    return text.isEmpty() ? QString::fromUtf8("无") : text;
}

void CHotKeyEdit::ShowValue() { setText(Text(m_value)); }

bool CHotKeyEdit::event(QEvent* e) {
    // Tab and Shift+Tab belong to the combination only with Ctrl or Alt; alone they move the focus.
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        // QWidget's handler does the focus change. With Ctrl or Alt held the key skips it and goes
        // straight to keyPressEvent.
        if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return QWidget::event(e);
        if (tab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(e);
}

void CHotKeyEdit::keyPressEvent(QKeyEvent* event) {
    const int flags = FlagsFromQt(event->modifiers());
    const int key = event->key();
    // With a modifier held, Backspace is an ordinary key and is stored, for example as "Ctrl +
    // Backspace".
    if (key == Qt::Key_Backspace && flags == 0) {
        SetValue({});
        emit ValueChanged(m_value);
        event->accept();
        return;
    }
    const int vk = VirtualKeyFromQt(key, event->modifiers() & Qt::KeypadModifier);
    if (vk == 0) {
        // A modifier alone: show what is held until a key completes it.
        setText(flags ? Text({0, flags}) : Text(m_value));
        event->accept();
        return;
    }
    SetValue({vk, flags});
    emit ValueChanged(m_value);
    // Accepting keeps the key from travelling on to the parent, so Enter and Esc become part of
    // the combination instead of acting on the dialog around it.
    event->accept();
}

void CHotKeyEdit::keyReleaseEvent(QKeyEvent* event) {
    ShowValue();  // a modifier let go without a key: back to the kept combination
    event->accept();
}

// Swallowed so that the line edit's own copy and paste menu does not open.
void CHotKeyEdit::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

}  // namespace zq
