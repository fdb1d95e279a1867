#pragma once
#include <string>

#include "ui/shell/skin_button.h"

namespace zq {

// Text on picture 205 (53x22) in every state; the text turns brown while hovered or pushed.
class CSkinSmallButton : public CSkinButton {
public:
    static constexpr int kPicture = 205;
    static constexpr SkinRgb kHotColour{104, 57, 0};

    // Resizes the button to picture 205.
    void OnAttached(const ISkinBitmaps& bitmaps);
    static void TextOffset(size_t bytes, bool pushed, int& x, int& y);
    SkinRgb TextColour(bool pushed) const { return m_hover || pushed ? kHotColour : kSkinBlack; }

    void Draw(ISkinCanvas& dc, const SkinRect& item, const SkinButtonState& state) const override;

    int NormalPicture() const override { return kPicture; }
    int HoverPicture() const override { return kPicture; }
    int PressedPicture() const override { return kPicture; }
    int DisabledPicture() const override { return kPicture; }

protected:
    bool& DoubleClickFlag() const override;
};

}  // namespace zq
