/*
 * Measures and paints flat menus from plain item records and matches their keyboard mnemonics,
 * keeping no state of its own. UpdateMenu has to run first: it measures the texts and packs the
 * sizes into the item data, from which MeasureItem derives an item's size. DrawItem places icon,
 * label and shortcut with the same paddings that MeasureItem adds, so the two must change
 * together. DrawBorder and the shadow functions handle the window's edge, and derived colours go
 * through hue-lightness-saturation space and back.
 */
#include "ui/shell/owner_menu.h"

#include <algorithm>
#include <cmath>

#include "ui/shell/skin_font.h"

namespace zq {

namespace {

bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

unsigned UpperAscii(unsigned c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// The GBK character starting at `i` as one code (lead << 8 | trail for two bytes) and its length.
unsigned CharAt(const std::string& s, std::size_t i, std::size_t& length) {
    const auto c = static_cast<unsigned char>(s[i]);
    // A lead byte at the very end of the text counts as a single byte, so callers that advance by
    // the length never run past the end.
    if (IsLeadByte(c) && i + 1 < s.size()) {
        length = 2;
        return (unsigned{c} << 8) | static_cast<unsigned char>(s[i + 1]);
    }
    length = 1;
    return c;
}

void FrameRect(ISkinCanvas& dc, const SkinRect& r, SkinRgb colour) {
    if (r.Width() <= 0 || r.Height() <= 0) return;
    dc.FillRect({r.left, r.top, r.right, r.top + 1}, colour);
    dc.FillRect({r.left, r.bottom - 1, r.right, r.bottom}, colour);
    // The vertical edges leave out the corner pixels, which the horizontal edges have already
    // filled.
    dc.FillRect({r.left, r.top + 1, r.left + 1, r.bottom - 1}, colour);
    dc.FillRect({r.right - 1, r.top + 1, r.right, r.bottom - 1}, colour);
}

SkinRect Inset(const SkinRect& r, int d) { return {r.left + d, r.top + d, r.right - d, r.bottom - d}; }

// The mnemonic of a text: the character after the last single "&" (0 for none).
unsigned Mnemonic(const std::string& text) {
    unsigned found = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                i += 2;
                continue;
            }
            if (i + 1 < text.size()) found = CharAt(text, i + 1, length);
            // Only the "&" is stepped over; the marked character is read again as ordinary text,
            // and a later mark replaces this one, so "&A&B" gives 'B'.
            i += 1;
            continue;
        }
        CharAt(text, i, length);
        i += length;
    }
    return found;
}

// Hue in degrees [0, 360), lightness and saturation in [0, 1].
struct Hls {
    double h = 0, l = 0, s = 0;
};

// Worked example: {252, 172, 77} has a sum of 329 and a difference of 175, so l = 0.645, s = 175 /
// 181 = 0.967 and h = 60 × (7 − 0.457) − 360, about 32.6 degrees.
Hls ToHls(SkinRgb c) {
    const int maxv = std::max({c.r, c.g, c.b});
    const int minv = std::min({c.r, c.g, c.b});
    const double diff = maxv - minv;
    const double sum = maxv + minv;
    Hls out;
    out.l = sum / 510.0;
    // Greys leave with hue and saturation 0; going on would divide by a zero difference.
    if (maxv == minv) return out;
    out.s = out.l <= 0.5 ? diff / sum : diff / (510.0 - sum);
    const double rn = (maxv - c.r) / diff, gn = (maxv - c.g) / diff, bn = (maxv - c.b) / diff;
    if (c.r == maxv)
        out.h = 60.0 * (6.0 + bn - gn);
    else if (c.g == maxv)
        out.h = 60.0 * (2.0 + rn - bn);
    else
        out.h = 60.0 * (4.0 + gn - rn);
    if (out.h >= 360.0) out.h -= 360.0;
    return out;
}

// One channel's value along the hue circle: it climbs from m1 to m2 over 60 degrees, stays at m2
// until 180, falls back by 240 and rests at m1. The loops wrap the ±120 degree shifts that ToRgb
// uses for red and blue.
double HueToChannel(double m1, double m2, double h) {
    while (h < 0) h += 360.0;
    while (h >= 360.0) h -= 360.0;
    if (h < 60.0) return m1 + (m2 - m1) * h / 60.0;
    if (h < 180.0) return m2;
    if (h < 240.0) return m1 + (m2 - m1) * (240.0 - h) / 60.0;
    return m1;
}

int ToByte(double v) { return std::clamp(static_cast<int>(std::lround(v * 255.0)), 0, 255); }

SkinRgb ToRgb(const Hls& c) {
    if (c.s == 0) {
        const int v = ToByte(c.l);
        return {v, v, v};
    }
    const double m2 = c.l <= 0.5 ? c.l * (1.0 + c.s) : c.l + c.s - c.l * c.s;
    const double m1 = 2.0 * c.l - m2;
    return {ToByte(HueToChannel(m1, m2, c.h + 120.0)), ToByte(HueToChannel(m1, m2, c.h)),
            ToByte(HueToChannel(m1, m2, c.h - 120.0))};
}

// A positive percentage covers that share of the distance to 255, a negative one shrinks the value
// towards 0, so a value within 0-255 stays there for −100 to 100. 200 moved by 20 gives 211, by
// −18 gives 164.
int MovePercent(int value, int percent) {
    if (percent > 0) return value + (255 - value) * percent / 100;
    if (percent < 0) return value * (100 + percent) / 100;
    return value;
}

void DrawCheck(ISkinCanvas& dc, int cx, int cy, SkinRgb colour) {
    // A 7-pixel tick, each column three pixels tall, lowest at the third column.
    for (int i = 0; i < 7; ++i) {
        // The column tops relative to cy are −1, 0, 1, 0, −1, −2, −3: a short stroke down and a
        // longer one up.
        const int top = i < 3 ? cy - 1 + i : cy + 1 - (i - 2);
        dc.FillRect({cx - 3 + i, top, cx - 2 + i, top + 3}, colour);
    }
}

void DrawRadio(ISkinCanvas& dc, int cx, int cy, SkinRgb colour) {
    static constexpr int kHalfWidths[] = {1, 2, 3, 3, 2, 1};
    // Six rows 2, 4, 6, 6, 4 and 2 pixels wide make a small dot.
    for (int row = 0; row < 6; ++row)
        dc.FillRect({cx - kHalfWidths[row], cy - 3 + row, cx + kHalfWidths[row], cy - 2 + row}, colour);
}

void DrawSubMenuArrow(ISkinCanvas& dc, int x, int cy, SkinRgb colour) {
    // Columns 7, 5, 3 and 1 pixels tall form a triangle pointing right, centred on row cy.
    for (int col = 0; col < 4; ++col) dc.FillRect({x + col, cy - 3 + col, x + col + 1, cy + 4 - col}, colour);
}

}  // namespace

// Clamping keeps an oversized value from spilling into the neighbouring field. Height 20, shortcut
// 40 and text 100 pack to 0x00642814.
uint32_t CVEXMenu::PackItemData(int height, int widestShortcut, int widestText) {
    const auto h = static_cast<uint32_t>(std::clamp(height, 0, 0xFF));
    const auto s = static_cast<uint32_t>(std::clamp(widestShortcut, 0, 0xFF));
    const auto t = static_cast<uint32_t>(std::clamp(widestText, 0, 0xFFFF));
    return h | (s << 8) | (t << 16);
}

// Text up to 14 pixels high gives the minimum of 20, which leaves a 16-pixel icon two pixels above
// and below; 15 gives 21.
int CVEXMenu::ItemHeightFor(int textHeight) {
    int height = textHeight + 2;
    if (height < 17) height = 16;
    return height + 4;
}

void CVEXMenu::SplitText(const std::string& text, std::string& label, std::string& shortcut) {
    const auto tab = text.find('\t');
    // Without a tab, find returns npos and substr takes the whole text as the label. Further tabs
    // stay in the shortcut.
    label = text.substr(0, tab);
    shortcut = tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

std::string CVEXMenu::StripMarks(const std::string& text, int* mnemonicAt) {
    std::string out;
    int at = -1;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                i += 2;
                continue;
            }
            // The position is a byte offset into the result, taken before the marked character is
            // appended. A lone "&" at the end marks nothing and is just dropped.
            if (i + 1 < text.size()) at = static_cast<int>(out.size());
            ++i;
            continue;
        }
        std::size_t length = 1;
        CharAt(text, i, length);
        out.append(text, i, length);
        i += length;
    }
    if (mnemonicAt) *mnemonicAt = at;
    return out;
}

void CVEXMenu::UpdateMenu(std::vector<OwnerMenuItem>& items, bool menuBar, const IMenuTextMetrics& metrics,
                          bool enable) {
    // The items keep whatever data they had before.
    if (!enable) return;
    const int textHeight = metrics.TextHeight();
    const int itemHeight = ItemHeightFor(textHeight);
    const int separatorHeight = SeparatorHeightFor(textHeight);

    if (menuBar) {
        for (auto& item : items) {
            if (item.separator) {
                // The separator height is non-zero for any non-negative text height, so
                // MeasureItem does not take a separator for a menu-bar text item.
                item.itemData = PackItemData(separatorHeight, 0, 0);
                continue;
            }
            // Height 0 marks a menu-bar item: its width is its own text's.
            const int width = metrics.TextWidth(StripMarks(item.text), false);
            item.itemData = static_cast<uint32_t>(std::clamp(width, 0, 0xFFFF)) << 16;
        }
        return;
    }

    // Pop-up menus need two passes: every item carries the widest label and shortcut of the whole
    // menu, so all rows report the same width and the columns line up.
    int widestText = 0;
    int widestShortcut = 0;
    for (const auto& item : items) {
        if (item.separator) continue;
        std::string label, shortcut;
        SplitText(item.text, label, shortcut);
        // The default item is measured in bold because DrawItem draws its label in bold; its
        // shortcut stays regular in both places.
        widestText = std::max(widestText, metrics.TextWidth(StripMarks(label), item.isDefault));
        if (!shortcut.empty()) widestShortcut = std::max(widestShortcut, metrics.TextWidth(shortcut, false));
    }
    for (auto& item : items)
        item.itemData = item.separator ? PackItemData(separatorHeight, 0, 0)
                                       : PackItemData(itemHeight, widestShortcut, widestText);
}

// The 26 extra pixels are the 20-pixel icon column, the 2-pixel gap before the label and the 4
// pixels right of the shortcut. With text 100 and shortcut 40 the item is 166 wide: the label may
// fill 22 to 122 and the shortcut 122 to 162.
void CVEXMenu::MeasureItem(uint32_t itemData, int& width, int& height) {
    height = ItemHeight(itemData);
    if (height == 0)
        width = WidestText(itemData) + 4;
    else
        width = WidestText(itemData) + WidestShortcut(itemData) + 26;
}

void CVEXMenu::DrawItem(ISkinCanvas& dc, const SkinRect& rect, const OwnerMenuItem& item,
                        const OwnerMenuItemState& state, const IMenuTextMetrics& metrics, const CSkinFont& font,
                        const OwnerMenuColours& colours) {
    if (state.menuBar) {
        dc.FillRect(rect, colours.buttonFace);
        if (state.selected) {
            dc.FillRect(rect, HlsTransform(colours.buttonFace, 20, 0));
            FrameRect(dc, rect, colours.darkShadow);
        }
        if (!item.separator)
            dc.DrawTextIn(rect, font, item.disabled ? colours.buttonShadow : colours.menuText, StripMarks(item.text),
                          ISkinCanvas::kCentreSingleLine);
        return;
    }

    dc.FillRect(rect, kItemBack);
    dc.FillRect({rect.left, rect.top, rect.left + kIconColumn, rect.bottom}, HlsTransform(colours.buttonFace, 20, 0));

    // Separators leave before the selection step, so they are never highlighted.
    if (item.separator) {
        const int y = rect.top + rect.Height() / 2;
        dc.FillRect({rect.left + kIconColumn + 2, y, rect.right - 1, y + 1}, SeparatorColour());
        return;
    }

    if (state.selected) {
        // The highlight covers the icon column too, so it has to come before the mark, the icon
        // and the texts.
        dc.FillRect(rect, item.disabled ? HlsTransform(colours.buttonFace, 73, 0) : SelectionFill());
        FrameRect(dc, rect, kSelectFrame);
    }

    const SkinRgb textColour = item.disabled ? kGreyText : kText;
    const int cx = rect.left + kIconColumn / 2;
    const int cy = rect.top + rect.Height() / 2;
    // A check or radio mark takes the icon's place; the icon shows only on an item without either.
    if (item.mark == OwnerMenuMark::kCheck)
        DrawCheck(dc, cx, cy, textColour);
    else if (item.mark == OwnerMenuMark::kRadio)
        DrawRadio(dc, cx, cy, textColour);
    else if (item.icon >= 0)
        dc.Blit(item.icon, rect.left + (kIconColumn - 16) / 2, rect.top + (rect.Height() - 16) / 2, 0, 0, 16, 16);

    std::string label, shortcut;
    SplitText(item.text, label, shortcut);
    int mnemonicAt = -1;
    const std::string shown = StripMarks(label, &mnemonicAt);
    // The caller's font is const and still needed for the shortcut, so bold is set on a copy.
    CSkinFont textFont = font;
    if (item.isDefault) textFont.SetBold(true);
    const int textHeight = metrics.TextHeight();
    const int x = rect.left + kIconColumn + 2;
    const int y = rect.top + (rect.Height() - textHeight) / 2;
    dc.DrawText(x, y, textFont, textColour, shown);
    if (mnemonicAt >= 0 && !state.hideAccel) {
        std::size_t length = 1;
        // The length makes the underline span both bytes of a two-byte character; measuring the
        // text before it in the same weight as the label keeps the line under the right glyph.
        CharAt(shown, static_cast<std::size_t>(mnemonicAt), length);
        const int x0 = x + metrics.TextWidth(shown.substr(0, mnemonicAt), item.isDefault);
        const int x1 = x0 + metrics.TextWidth(shown.substr(mnemonicAt, length), item.isDefault);
        dc.FillRect({x0, y + textHeight - 1, x1, y + textHeight}, textColour);
    }
    if (!shortcut.empty())
        dc.DrawText(rect.right - 4 - metrics.TextWidth(shortcut, false), y, font, textColour, shortcut);
    if (item.popup) DrawSubMenuArrow(dc, rect.right - 9, cy, textColour);
}

uint32_t CVEXMenu::MenuChar(const std::vector<OwnerMenuItem>& items, unsigned character, unsigned flags) {
    // Answers only for flags of 0 or for a pop-up that is not the system menu.
    const bool popupMenu = flags == 0 || ((flags & kMenuCharPopup) && !(flags & kMenuCharSysMenu));
    if (!popupMenu) return 0;
    const unsigned wanted = UpperAscii(character);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].separator) continue;
        const unsigned mnemonic = Mnemonic(items[i].text);
        // Both sides are upper-cased, so 'f' finds "&File"; two-byte codes pass through unchanged.
        // A match at position 3 returns 0x20003, which can't be confused with the 0 for no match.
        if (mnemonic != 0 && UpperAscii(mnemonic) == wanted)
            return (kMenuCharExecute << 16) | static_cast<uint32_t>(i & 0xFFFF);
    }
    return 0;
}

void CVEXMenu::DrawBorder(ISkinCanvas& dc, const SkinRect& window, bool printing, const OwnerMenuColours& colours) {
    const SkinRgb outer = printing ? kPrintFrame : colours.darkShadow;
    const SkinRgb inner = printing ? kSkinWhite : HlsTransform(colours.buttonFace, 75, 0);
    // Three nested one-pixel frames add up to kBorder; only the outermost has the dark or print
    // colour.
    FrameRect(dc, window, outer);
    FrameRect(dc, Inset(window, 1), inner);
    FrameRect(dc, Inset(window, 2), inner);
}

int CVEXMenu::ShadowDepth(int x, int y, int width, int height) {
    int depth = -1;
    // The band starts kShadowBand pixels below the menu's top, and likewise right of its left
    // edge, which makes the shadow look offset. For a 100 × 50 menu, (100, 20) has depth 3 and
    // (103, 20) depth 0.
    if (x >= width && x < width + kShadowBand && y >= kShadowBand && y < height + kShadowBand)
        depth = width + kShadowBand - 1 - x;
    if (y >= height && y < height + kShadowBand && x >= kShadowBand && x < width + kShadowBand) {
        const int d = height + kShadowBand - 1 - y;
        // In the corner both bands apply and the smaller depth wins, so the shadow fades towards
        // both outer edges: (102, 53) gives min(1, 0) = 0.
        depth = depth < 0 ? d : std::min(depth, d);
    }
    return depth;
}

SkinRgb CVEXMenu::ShadowPixel(SkinRgb screen, int d) {
    // Depth 3 keeps 78 percent of the screen pixel and depth 0 keeps 93. Callers must skip depth
    // −1, which would still darken to 98 percent.
    const int factor = 93 - 5 * d;
    return {screen.r * factor / 100, screen.g * factor / 100, screen.b * factor / 100};
}

// The hue is kept. SelectionFill, for example, lifts the lightness of {252, 172, 77} from 164 to
// 227 and lowers its saturation from 246 to 105.
SkinRgb CVEXMenu::HlsTransform(SkinRgb colour, int percentLightness, int percentSaturation) {
    const Hls hls = ToHls(colour);
    // On the 0-255 scales, as the adjustment is defined.
    const int l = MovePercent(static_cast<int>(hls.l * 255.0), percentLightness);
    const int s = MovePercent(static_cast<int>(hls.s * 255.0), percentSaturation);
    return ToRgb({hls.h, l / 255.0, s / 255.0});
}

}  // namespace zq
