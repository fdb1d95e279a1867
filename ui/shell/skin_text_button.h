#pragma once
#include <string>

#include "ui/shell/skin_button.h"

namespace zq {

// Text on a fixed 69x30 picture: set 0 is 152..155, set 1 is 220..223 (normal, hover, pressed, disabled).
class CSkinTextButton : public CSkinButton {
public:
    static constexpr ToolTipDelays kToolTipDelays{10, 10000, 100};
    static constexpr int kSet0Normal = 152;
    static constexpr int kSet1Normal = 220;

    // Resizes the button to picture 152.
    void OnAttached(const ISkinBitmaps& bitmaps);
    void SetToolTip(const std::string& gbk);
    // Chosen again at every drawing.
    void SetPictureSet(int set) { m_pictureSet = set; }
    int PictureSet() const { return m_pictureSet; }

    // Where the text goes, by its byte length (GBK), moved by (1, 1) while pushed.
    static void TextOffset(size_t bytes, bool pushed, int& x, int& y);

    void Draw(ISkinCanvas& dc, const SkinRect& item, const SkinButtonState& state) const override;

    int NormalPicture() const override { return Base() + 0; }
    int HoverPicture() const override { return Base() + 1; }
    int PressedPicture() const override { return Base() + 2; }
    int DisabledPicture() const override { return Base() + 3; }

    std::string m_toolTipText;  // GBK

protected:
    bool& DoubleClickFlag() const override;

private:
    int Base() const { return m_pictureSet == 1 ? kSet1Normal : kSet0Normal; }
    int m_pictureSet = 0;
};

}  // namespace zq
