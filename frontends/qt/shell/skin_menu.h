#pragma once
#include <QPoint>
#include <map>
#include <set>
#include <vector>

#include "ui/messaging/chat_view.h"
#include "ui/shell/resource_catalog.h"

class QWidget;

namespace zq {

struct SkinMenuOptions {
    int defaultItem = -1;            // command id (or top-level position with defaultByPosition) drawn bold
    bool defaultByPosition = false;
    bool rightAlignToPoint = false;  // the menu's right edge at globalPos
    std::set<int> disabled;          // command ids drawn greyed and not choosable
    std::set<int> checked;           // command ids with a check mark
    std::set<int> radio;             // command ids with a radio mark
    std::map<int, int> icons;        // command id -> 16x16 picture number for the icon column
};

// A window opts in to the flat menu look with the window property "XPWndProp_MenuXP"; menus whose
// owner's window lacks it are drawn by the system style.
void EnableXPLook(QWidget* window, bool enable);
bool IsXPLookOn(const QWidget* window);

// Shows `popup` (a top-level entry of FindMenu(id): its children are the items, nested children sub-menus)
// at `globalPos` as the client's flat menu, modal until closed; the chosen command id, 0 for none.
int PopupSkinMenu(const MenuItem& popup, const QPoint& globalPos, QWidget* owner, const SkinMenuOptions& options = {});

// The same for a context menu made of commands with GBK texts (disabled items stay visible, greyed).
int PopupSkinMenu(const std::vector<ChatMenuItem>& items, const QPoint& globalPos, QWidget* owner,
                  const SkinMenuOptions& options = {});

}  // namespace zq
