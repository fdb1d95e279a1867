/*
 * Turns a dialog template into the size and control rectangles of a message box, or supplies a
 * fixed 260x150 layout when the template is missing or has no positive size.
 */
#include "frontends/qt/shell/skin_message_box_layout.h"

#include "ui/shell/resource_catalog.h"

namespace zq {

SkinMessageBoxLayout SkinMessageBoxLayout::ForTemplate(int templateId, bool twoButtons) {
    SkinMessageBoxLayout layout;
    if (auto t = FindDialogTemplate(templateId); t && t->width > 0 && t->height > 0) {
        layout.size = QSize(t->width, t->height);
        for (const auto& c : t->controls) layout.controls[c.id] = QRect(c.x, c.y, c.width, c.height);
        return layout;
    }
    // Fallback: the text area under the caption, the 69x30 buttons centred near the bottom.
    layout.size = QSize(260, 150);
    layout.controls[1021] = QRect(20, 22, 220, 60);
    if (twoButtons) {
        // Both side margins are 50: the second button ends at 141 + 69 = 210.
        layout.controls[1] = QRect(50, 108, 69, 30);
        layout.controls[2] = QRect(141, 108, 69, 30);
    } else {
        layout.controls[1] = QRect(95, 108, 69, 30);
    }
    return layout;
}

}  // namespace zq
