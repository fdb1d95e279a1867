#pragma once
#include <QFont>
#include <QImage>
#include <QPainter>

#include "ui/shell/skin_canvas.h"
#include "ui/shell/skin_font.h"

namespace zq {

// The skin's pictures as loaded from the resource folder (PNG by number). Loaded once per path and
// kept: the drawn result is the same as loading at every paint.
class CQtSkinBitmaps : public ISkinBitmaps {
public:
    bool BitmapSize(int id, int& width, int& height) const override;
    // Null image when the picture is missing.
    static const QImage& Bitmap(int id);
    static CQtSkinBitmaps& Instance();
};

// ISkinCanvas on a QPainter.
class CQtSkinCanvas : public ISkinCanvas {
public:
    explicit CQtSkinCanvas(QPainter& painter) : m_painter(painter) {}

    bool BitmapSize(int id, int& width, int& height) const override;
    void Blit(int id, int x, int y, int sx, int sy, int w, int h) override;
    void StretchBlit(int id, int x, int y, int w, int h, int sx, int sy, int sw, int sh) override;
    void FillRect(const SkinRect& rect, SkinRgb colour) override;
    void PushClip(const SkinRect& rect) override;
    void PopClip() override;
    void DrawText(int x, int y, const CSkinFont& font, SkinRgb colour, const std::string& gbk) override;
    void DrawTextIn(const SkinRect& rect, const CSkinFont& font, SkinRgb colour, const std::string& gbk,
                    unsigned flags) override;

    // "宋体" is drawn with the installed CJK font, at the font's character height in pixels.
    static QFont FontFor(const CSkinFont& font);
    static QString FromGbk(const std::string& gbk);
    static std::string ToGbk(const QString& text);

private:
    QPainter& m_painter;
};

}  // namespace zq
