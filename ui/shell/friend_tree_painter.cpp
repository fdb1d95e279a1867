/*
 * Turns one laid-out tree row into drawing calls and supplies the rectangles that layout and hit
 * testing need. DrawRow paints the picture first (a group glyph, or a diamond and face), then
 * fills the text background and draws the text clipped inside it. Everything it shows is read from
 * the tree and the row at the moment of the call, so nothing needs invalidating here when a record
 * changes.
 */
#include "ui/shell/friend_tree_painter.h"

#include <algorithm>

#include "ui/shell/skin_font.h"

namespace zq {

int CFriendTreePainter::DiamondFor(const CFriendInfo& record) {
    if (record.m_online == 1) {
        switch (record.m_memberMark) {
            case 1: return kDiamondGold;
            case 2: return kDiamondBlue;
            case 3: return kDiamondGrey;
            default: return 0;
        }
    }
    // Offline, any non-zero mark gives the grey diamond, even one the switch above does not know:
    // mark 5 shows nothing online and grey offline.
    return record.m_memberMark != 0 ? kDiamondGrey : 0;
}

int CFriendTreePainter::FaceImageFor(const CFriendInfo& record) {
    // Offline members use the greyed copies further along the strip: face 10 becomes picture 84,
    // while face 80 becomes 154, past the last picture, and yields -1.
    const int image = record.m_online == 1 ? record.m_faceIndex : record.m_faceIndex + kGreyFaceOffset;
    // A face index from the server beyond the strip draws no face, as an image list would.
    return image >= 0 && image < kFaceCount ? image : -1;
}

SkinRect CFriendTreePainter::TextRectFor(int level, int top, int rowHeight, const IFriendTreeMetrics& metrics) {
    // With a 19-pixel indent, headers start at 19 and members at 38. The width is that of the
    // blanks, not of the text the row really shows.
    const int left = level * kIndent + kFaceSize + 3;
    const int width = metrics.TextWidth(std::string(kHeaderBlanks, ' ')) + 4;
    return {left, top, left + width, top + rowHeight};
}

// Both kinds come out two pixels wider than the text: a 100-pixel text spans 21 to 123 in a header
// and 41 to 143 in a member row. Only the header is cut off near the row's right edge.
SkinRect CFriendTreePainter::BackgroundRect(const FriendTreeRow& row, int textWidth) {
    if (row.IsHeader())
        return {21, row.textRect.top, std::min(textWidth + 23, row.itemRect.right - 2), row.textRect.bottom};
    return {41, row.textRect.top, textWidth + 43, row.textRect.bottom};
}

SkinRect CFriendTreePainter::HeaderHotRect(const FriendTreeRow& row) {
    // Centres a 16-pixel band in the row; a row 18 high leaves one pixel above and below.
    const int top = row.textRect.top + (row.textRect.Height() - 16) / 2;
    return {row.itemRect.left, top, row.textRect.right + 16, top + 16};
}

std::string CFriendTreePainter::RowText(const CFriendTree& tree, const FriendTreeRow& row) {
    if (row.IsHeader()) return tree.GroupText(row.item.m_group);
    return row.item.m_record->m_nickname;
}

void CFriendTreePainter::DrawRow(ISkinCanvas& dc, const IFriendTreeMetrics& metrics, const CFriendTree& tree,
                                 const FriendTreeRow& row, bool selected) {
    const int top = row.textRect.top;
    if (row.IsHeader()) {
        const bool expanded = tree.IsExpanded(row.item.m_group);
        dc.Blit(expanded ? kGlyphExpanded : kGlyphCollapsed, 4, top, 0, 0, 15, 15);
    } else {
        const CFriendInfo& record = *row.item.m_record;
        if (const int diamond = DiamondFor(record)) dc.Blit(diamond, 6, top + 3, 0, 0, 11, 11);
        if (const int face = FaceImageFor(record); face >= 0)
            dc.Blit(kFaceStrip, 20, top, face * kFaceSize, 0, kFaceSize, kFaceSize);
    }
    const std::string text = RowText(tree, row);
    const SkinRect background = BackgroundRect(row, metrics.TextWidth(text));
    dc.FillRect(background, selected ? kSelected : kSkinWhite);
    // Tested after the fill, so a member without a nickname still gets its background.
    if (text.empty()) return;
    const SkinRect textArea{background.left + 1, background.top, background.right - 1, background.bottom};
    // In a very narrow tree the cut-off header background can leave no room for text.
    if (textArea.Width() <= 0) return;
    static const CSkinFont font;
    // Keep returns out of the lines up to PopClip, or the clip would stay in force for later
    // drawing.
    dc.PushClip(textArea);
    dc.DrawText(textArea.left, textArea.top + (textArea.Height() - metrics.LineHeight()) / 2, font, kSkinBlack, text);
    dc.PopClip();
}

}  // namespace zq
