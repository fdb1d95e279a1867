/*
 * Picks one pop-up for a set of chat commands and runs it at the cursor, handing back the command
 * chosen. The commands select a pop-up from the menu resource, whose own texts are then shown; the
 * items' texts serve just the fallback, while their enabled flags count either way.
 */
#include "frontends/qt/messaging/chat_menu_popup.h"

#include <QCursor>
#include <algorithm>

#include "platform/gbk_text.h"

namespace zq {

namespace {

constexpr int kChatMenu = 215;

bool Holds(const MenuItem& popup, int command) {
    return std::any_of(popup.children.begin(), popup.children.end(),
                       [command](const MenuItem& item) { return item.id == command; });
}

}  // namespace

int PopupChatMenu(const std::vector<ChatMenuItem>& items, QWidget* owner, const ChatMenuRunner& runner) {
    // An empty list would match the first entry below, since all_of over nothing is true.
    if (items.empty()) return 0;
    MenuItem popup;
    bool found = false;
    if (const auto menu = FindMenu(kChatMenu)) {
        for (const MenuItem& entry : *menu) {
            // Extra commands do no harm and the first match wins: items 5 and 7 accept an entry
            // holding 5, 6 and 7.
            if (std::all_of(items.begin(), items.end(), [&](const ChatMenuItem& i) { return Holds(entry, i.m_command); })) {
                popup = entry;
                found = true;
                break;
            }
        }
    }
    if (!found) {
        for (const ChatMenuItem& i : items) popup.children.push_back({i.m_command, GbkToUtf8(i.m_text), false, {}});
    }
    SkinMenuOptions options;
    for (const ChatMenuItem& i : items)
        if (!i.m_enabled) options.disabled.insert(i.m_command);
    const QPoint at = QCursor::pos();
    return runner ? runner(popup, at, owner, options) : PopupSkinMenu(popup, at, owner, options);
}

}  // namespace zq
