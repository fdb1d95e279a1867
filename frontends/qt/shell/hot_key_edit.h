#pragma once
#include <QLineEdit>

#include "ui/shell/hot_key_page.h"

namespace zq {

// The hot-key control: the user presses a key combination and the control keeps it as the platform's
// hot-key control does, a Windows virtual key with the flags 1 Shift, 2 Ctrl, 4 Alt. It shows the
// combination as "Ctrl + Alt + X" ("无" when empty). Backspace alone empties it; Tab moves the focus on.
class CHotKeyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CHotKeyEdit(QWidget* parent = nullptr);

    HotKeyValue Value() const { return m_value; }
    void SetValue(HotKeyValue value);

    // A Qt key as a Windows virtual key (0 for a key that has none, or a modifier alone). `keypad`: the key
    // came from the number pad.
    static int VirtualKeyFromQt(int qtKey, bool keypad);
    // Qt's modifiers as the control's flags.
    static int FlagsFromQt(Qt::KeyboardModifiers modifiers);
    static QString Text(HotKeyValue value);

signals:
    void ValueChanged(zq::HotKeyValue value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ShowValue();

    HotKeyValue m_value;
};

}  // namespace zq
