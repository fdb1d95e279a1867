/*
 * Holds the colour box's items, each a text with a colour value, and paints an item as a
 * black-bordered swatch. Indexes outside the list are refused or ignored.
 */
#include "ui/messaging/colour_combo.h"

#include "ui/messaging/colour_popup.h"

namespace zq {

int CColourCombo::AddString(const std::string& gbk) {
    m_items.push_back({gbk, 0});
    return int(m_items.size()) - 1;
}

bool CColourCombo::SetItemData(int index, uint32_t data) {
    if (index < 0 || index >= GetCount()) return false;
    m_items[index].data = data;
    return true;
}

uint32_t CColourCombo::GetItemData(int index) const {
    return index >= 0 && index < GetCount() ? m_items[index].data : 0;
}

bool CColourCombo::SetCurSel(int index) {
    // -1 is accepted and means no selection.
    if (index < -1 || index >= GetCount()) return false;
    m_selection = index;
    return true;
}

void CColourCombo::DrawItem(ISkinCanvas& dc, const SkinRect& rect, int index, bool selected, bool inSelectionField,
                            const SystemColours& colours) const {
    if (index < 0 || index >= GetCount()) return;
    // The highlight is for rows of the list, not for the box's own field.
    dc.FillRect(rect, selected && !inSelectionField ? colours.highlight : colours.window);
    const SkinRect border{rect.left + 2, rect.top + 1, rect.right - 2, rect.bottom - 1};
    dc.FillRect(border, kSkinBlack);
    // An item of 40 x 10 at (0, 0) gets a border from (2, 1) to (38, 9) and a swatch from (3, 2)
    // to (37, 8).
    const SkinRect swatch{border.left + 1, border.top + 1, border.right - 1, border.bottom - 1};
    dc.FillRect(swatch, RgbOfColour(m_items[index].data & 0xFFFFFF));
}

}  // namespace zq
