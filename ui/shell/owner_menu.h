#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/shell/skin_canvas.h"

namespace zq {

class CSkinFont;

// Text sizes in the menu font, measured by the view's toolkit. Texts are GBK, drawn on one line
// without "&" processing.
class IMenuTextMetrics {
public:
    virtual ~IMenuTextMetrics() = default;
    virtual int TextHeight() const = 0;
    virtual int TextWidth(const std::string& gbk, bool bold) const = 0;
};

enum class OwnerMenuMark { kNone, kCheck, kRadio };

// One item of a menu as the owner-drawn menus see it.
struct OwnerMenuItem {
    int id = 0;
    std::string text;  // GBK, with "&" marks; a tab separates the shortcut text
    bool separator = false;
    bool popup = false;     // opens a sub-menu
    bool disabled = false;  // greyed
    OwnerMenuMark mark = OwnerMenuMark::kNone;
    bool isDefault = false;  // drawn bold
    int icon = -1;           // 16x16 picture number for the icon column, -1 for none
    uint32_t itemData = 0;   // packed by UpdateMenu
};

// The system colours the menus mix their own colours with.
struct OwnerMenuColours {
    SkinRgb buttonFace{236, 233, 216};
    SkinRgb darkShadow{113, 111, 100};
    SkinRgb menuText{0, 0, 0};
    SkinRgb buttonShadow{172, 168, 153};
};

struct OwnerMenuItemState {
    bool selected = false;  // pop-up item: the hot one; menu-bar item: hot or open
    bool menuBar = false;
    bool hideAccel = false;  // drawn without keyboard cues and the system says to hide them
};

// The client's flat menu look: item packing and measuring, drawing steps, mnemonic matching and
// the frame of the menu window. Process-wide and stateless; views keep their items.
class CVEXMenu {
public:
    static constexpr int kIconColumn = 20;
    static constexpr int kShadowBand = 4;     // the soft shadow along the right and bottom edges
    static constexpr int kBorder = 3;         // outer rectangle and two inner ones
    static constexpr SkinRgb kItemBack{253, 247, 241};
    static constexpr SkinRgb kSelectFrame{252, 172, 77};
    static constexpr SkinRgb kText{157, 39, 0};
    static constexpr SkinRgb kGreyText{196, 131, 108};
    static constexpr SkinRgb kPrintFrame{253, 172, 80};

    // Flags of the menu-character message.
    static constexpr unsigned kMenuCharPopup = 0x0010;
    static constexpr unsigned kMenuCharSysMenu = 0x2000;
    static constexpr uint32_t kMenuCharExecute = 2;

    // Bits 0-7 item height, 8-15 widest shortcut, 16-31 widest text (each clamped to its field).
    static uint32_t PackItemData(int height, int widestShortcut, int widestText);
    static int ItemHeight(uint32_t data) { return static_cast<int>(data & 0xFF); }
    static int WidestShortcut(uint32_t data) { return static_cast<int>((data >> 8) & 0xFF); }
    static int WidestText(uint32_t data) { return static_cast<int>(data >> 16); }

    // Item and separator heights for a font whose text height is `textHeight`.
    static int ItemHeightFor(int textHeight);
    static int SeparatorHeightFor(int textHeight) { return textHeight / 2 + 2; }

    // The label and the shortcut of an item's text (split at the first tab).
    static void SplitText(const std::string& text, std::string& label, std::string& shortcut);
    // The text as shown: single "&" marks removed, "&&" shown as one "&". `mnemonicAt` gets the
    // position in the result of the character the last single "&" marks (-1 for none).
    static std::string StripMarks(const std::string& text, int* mnemonicAt = nullptr);

    // Packs the item data of every item of one menu (nothing when `enable` is false).
    static void UpdateMenu(std::vector<OwnerMenuItem>& items, bool menuBar, const IMenuTextMetrics& metrics,
                           bool enable);
    // Size of an item from its packed data.
    static void MeasureItem(uint32_t itemData, int& width, int& height);
    // Draws one item into `rect` (the item's own rectangle in the canvas).
    static void DrawItem(ISkinCanvas& dc, const SkinRect& rect, const OwnerMenuItem& item,
                         const OwnerMenuItemState& state, const IMenuTextMetrics& metrics, const CSkinFont& font,
                         const OwnerMenuColours& colours = {});
    // The execute answer (2 << 16 | position) for the first item whose mnemonic is `character`, else 0.
    // `character` is a GBK character: one byte, or lead byte << 8 | trail byte.
    static uint32_t MenuChar(const std::vector<OwnerMenuItem>& items, unsigned character, unsigned flags);

    // The menu window's border over `window` (the menu without its shadow band). `printing` draws the
    // variant the menu animation prints.
    static void DrawBorder(ISkinCanvas& dc, const SkinRect& window, bool printing,
                           const OwnerMenuColours& colours = {});
    // Depth of the shadow at (x, y) relative to a menu of `width` x `height` at the origin: 0 at the
    // band's outer edge, kShadowBand - 1 at its inner edge; -1 outside the band.
    static int ShadowDepth(int x, int y, int width, int height);
    // A saved screen pixel under the shadow at depth `d`.
    static SkinRgb ShadowPixel(SkinRgb screen, int d);

    // Lightness and saturation moved by the given percentages in hue-lightness-saturation space.
    static SkinRgb HlsTransform(SkinRgb colour, int percentLightness, int percentSaturation);
    static SkinRgb SelectionFill() { return HlsTransform(kSelectFrame, 70, -57); }
    static SkinRgb SeparatorColour() { return HlsTransform(kSelectFrame, -18, 0); }
};

}  // namespace zq
