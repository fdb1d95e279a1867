/*
 * Fills the whole row first, so the previous selection colour is covered, then draws the text over
 * it.
 */
#include "ui/shell/page_list_box.h"

#include "ui/shell/skin_font.h"

namespace zq {

void CPageListBox::DrawItem(ISkinCanvas& dc, const SkinRect& item, const std::string& gbk, bool selected) {
    dc.FillRect(item, selected ? kSelectedFill : kSkinWhite);
    dc.DrawTextIn(item, CSkinFont(), kSkinBlack, gbk, ISkinCanvas::kCentreSingleLine);
}

}  // namespace zq
