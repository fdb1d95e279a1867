#pragma once
#include <QPoint>
#include <functional>
#include <vector>

#include "ui/messaging/chat_view.h"
#include "frontends/qt/shell/skin_menu.h"

class QWidget;

namespace zq {

// Shows a menu and returns the chosen command (0 for none); PopupSkinMenu unless a test puts its own.
using ChatMenuRunner =
    std::function<int(const MenuItem& popup, const QPoint& globalPos, QWidget* owner, const SkinMenuOptions& options)>;

// The context menu of a chat display or input: the pop-up of menu 215 that holds these commands (built
// from the items themselves when the resource lacks it), at the cursor, disabled items greyed.
int PopupChatMenu(const std::vector<ChatMenuItem>& items, QWidget* owner, const ChatMenuRunner& runner);

}  // namespace zq
