#pragma once
#include <optional>
#include <string>

#include "ui/shell/friend_tree.h"
#include "ui/shell/skin_canvas.h"

namespace zq {

// One row of the tree as the control lays it out (client coordinates).
struct FriendTreeRow {
    FriendTreeItem item;  // a group header when item.m_record is null
    SkinRect textRect;    // the text-only item rectangle: the row's top and bottom
    SkinRect itemRect;    // the full item rectangle: the row's right edge
    bool IsHeader() const { return item.m_record == nullptr; }
};

// What the row drawing needs of the control's font.
class IFriendTreeMetrics {
public:
    virtual ~IFriendTreeMetrics() = default;
    virtual int TextWidth(const std::string& gbk) const = 0;
    virtual int LineHeight() const = 0;
};

// The friend tree's own look: every row drawn from the skin (group glyphs, membership diamonds,
// faces, text backgrounds) and the header's hot rectangle. The control's selection colours, lines
// and buttons are never used.
class CFriendTreePainter {
public:
    static constexpr int kGlyphExpanded = 200;
    static constexpr int kGlyphCollapsed = 201;
    static constexpr int kDiamondGold = 202;
    static constexpr int kDiamondGrey = 203;
    static constexpr int kDiamondBlue = 204;
    static constexpr int kFaceStrip = 168;  // 16x16 faces; + 74 the greyed copy
    static constexpr int kFaceSize = 16;
    static constexpr int kFaceCount = 151;
    static constexpr int kGreyFaceOffset = 74;
    static constexpr SkinRgb kSelected{255, 197, 155};
    static constexpr int kRowHeight = 18;
    static constexpr int kIndent = 19;
    static constexpr int kHeaderBlanks = 38;  // the item text that widens the header's hot rectangle

    // The diamond bitmap of a member row; 0 for none.
    static int DiamondFor(const CFriendInfo& record);
    // The picture of the face strip a member row shows; -1 when the index has no picture.
    static int FaceImageFor(const CFriendInfo& record);
    // The text-only rectangle the control gives a row whose item text is the 38 blanks, at
    // `level` (0 headers, 1 members), from the row's top.
    static SkinRect TextRectFor(int level, int top, int rowHeight, const IFriendTreeMetrics& metrics);
    // The text background of a row for a text `textWidth` wide.
    static SkinRect BackgroundRect(const FriendTreeRow& row, int textWidth);
    // The header's hot rectangle: a press inside it toggles the group.
    static SkinRect HeaderHotRect(const FriendTreeRow& row);
    static bool InHeaderHotRect(const FriendTreeRow& row, int x, int y) {
        return row.IsHeader() && HeaderHotRect(row).Contains(x, y);
    }
    // The row's text: the header text or the member's display name (GBK).
    static std::string RowText(const CFriendTree& tree, const FriendTreeRow& row);

    // Draws the whole row; `selected` = the row is the caret item.
    static void DrawRow(ISkinCanvas& dc, const IFriendTreeMetrics& metrics, const CFriendTree& tree,
                        const FriendTreeRow& row, bool selected);
};

}  // namespace zq
