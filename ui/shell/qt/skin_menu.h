#pragma once
#include <QPoint>
#include <set>

#include "ui/shell/resource_catalog.h"

class QWidget;

namespace zq {

struct SkinMenuOptions {
    int defaultItem = -1;            // command id (or position with defaultByPosition) drawn bold
    bool defaultByPosition = false;
    bool rightAlignToPoint = false;  // the menu's right edge at globalPos
    std::set<int> disabled;          // command ids drawn greyed and not choosable
    std::set<int> checked;           // command ids with a check mark
};

// Shows `popup` (a top-level entry of FindMenu(id): its children are the items, nested children sub-menus)
// at `globalPos` as the client's flat menu, modal until closed; the chosen command id, 0 for none.
int PopupSkinMenu(const MenuItem& popup, const QPoint& globalPos, QWidget* owner, const SkinMenuOptions& options = {});

}  // namespace zq
