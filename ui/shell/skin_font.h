#pragma once
#include <string>

namespace zq {

// The skin's text font: a complete logical-font description. Setting the height or the weight
// makes a new font (the generation counts how often), so views can tell when to rebuild theirs.
class CSkinFont {
public:
    static constexpr int kWeightNormal = 400;
    static constexpr int kWeightBold = 700;

    CSkinFont();

    void SetHeight(int height);
    void SetWeight(int weight);
    void SetBold(bool bold) { SetWeight(bold ? kWeightBold : kWeightNormal); }

    const std::string& FaceName() const { return m_faceName; }  // GBK
    int Height() const { return m_height; }
    // Character height in pixels: negative heights give it directly, as the platform takes them.
    int PixelSize() const { return m_height < 0 ? -m_height : m_height; }
    int Width() const { return m_width; }  // 0: the font's own aspect
    int Weight() const { return m_weight; }
    bool Bold() const { return m_weight >= kWeightBold; }
    bool Italic() const { return m_italic; }
    bool Underline() const { return m_underline; }
    bool StrikeOut() const { return m_strikeOut; }
    int CharSet() const { return m_charSet; }
    int Quality() const { return m_quality; }
    int PitchAndFamily() const { return m_pitchAndFamily; }
    int Generation() const { return m_generation; }

    // True when the face is the skin font "宋体".
    bool IsSkinFace() const;

private:
    std::string m_faceName;
    int m_height = -12;
    int m_width = 0;
    int m_weight = kWeightNormal;
    bool m_italic = false;
    bool m_underline = false;
    bool m_strikeOut = false;
    int m_charSet = 1;            // default character set
    int m_quality = 2;            // proof quality
    int m_pitchAndFamily = 0x12;  // variable pitch, roman family
    int m_generation = 1;
};

}  // namespace zq
