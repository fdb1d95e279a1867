#pragma once
#include <cstdint>
#include <string>

namespace zq {

class CSkinFont;

// Rectangles are left/top inclusive, right/bottom exclusive, as the platform's RECT.
struct SkinRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    SkinRect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    bool operator==(const SkinRect&) const = default;
};

struct SkinRgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const SkinRgb&) const = default;
};

inline constexpr SkinRgb kSkinMagenta{255, 0, 255};
inline constexpr SkinRgb kSkinWhite{255, 255, 255};
inline constexpr SkinRgb kSkinBlack{0, 0, 0};

// The numbered pictures of the program: a missing one has no size.
class ISkinBitmaps {
public:
    virtual ~ISkinBitmaps() = default;
    virtual bool BitmapSize(int id, int& width, int& height) const = 0;
};

// Where the skin draws. Pictures are addressed by number; a missing picture draws nothing.
class ISkinCanvas : public ISkinBitmaps {
public:
    enum TextFlags : unsigned {
        kWordBreak = 1,       // wrap at word boundaries inside the rectangle
        kCentreSingleLine = 2 // one line, centred horizontally and vertically
    };

    // Copies the part (sx, sy, w, h) of picture `id` to (x, y), opaque.
    virtual void Blit(int id, int x, int y, int sx, int sy, int w, int h) = 0;
    // Stretches the part (sx, sy, sw, sh) of picture `id` over (x, y, w, h).
    virtual void StretchBlit(int id, int x, int y, int w, int h, int sx, int sy, int sw, int sh) = 0;
    virtual void FillRect(const SkinRect& rect, SkinRgb colour) = 0;
    // Restricts drawing to `rect` (intersected with the current clip) until the matching PopClip.
    virtual void PushClip(const SkinRect& rect) = 0;
    virtual void PopClip() = 0;
    // Texts are GBK; the background stays transparent.
    virtual void DrawText(int x, int y, const CSkinFont& font, SkinRgb colour, const std::string& gbk) = 0;
    virtual void DrawTextIn(const SkinRect& rect, const CSkinFont& font, SkinRgb colour, const std::string& gbk,
                            unsigned flags) = 0;
};

}  // namespace zq
