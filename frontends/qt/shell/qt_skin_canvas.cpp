/*
 * Draws the skin's pictures, fills and GBK texts through a QPainter that the canvas borrows and
 * that must outlive it. Picture numbers resolve through one process-wide image cache, which also
 * answers size queries. Text is converted to Unicode just before drawing, and the text methods
 * save and restore the painter, so font and pen don't leak into later calls.
 */
#include "frontends/qt/shell/qt_skin_canvas.h"

#include <map>
#include <string>

#include "platform/gbk_text.h"
#include "ui/shell/resource_catalog.h"

namespace zq {

namespace {
constexpr const char* kCjkFamily = "WenQuanYi Micro Hei";
QRect ToQRect(const SkinRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
QColor ToQColor(SkinRgb c) { return QColor(c.r, c.g, c.b); }
}  // namespace

// The returned reference stays valid while other pictures are added, since map nodes don't move.
const QImage& CQtSkinBitmaps::Bitmap(int id) {
    static std::map<std::string, QImage> cache;
    const std::string path = ResourcePath(ResourceKind::kBitmap, id);
    auto it = cache.find(path);
    if (it == cache.end()) {
        QImage image;
        // Numbers of 0 or below never reach the disk. A failed load is cached as a null image too,
        // so a missing file isn't tried again at every paint.
        if (id > 0) image.load(QString::fromStdString(path));
        it = cache.emplace(path, image).first;
    }
    return it->second;
}

CQtSkinBitmaps& CQtSkinBitmaps::Instance() {
    static CQtSkinBitmaps instance;
    return instance;
}

bool CQtSkinBitmaps::BitmapSize(int id, int& width, int& height) const {
    const QImage& image = Bitmap(id);
    // On failure width and height are left untouched, so callers must look at the result first.
    if (image.isNull()) return false;
    width = image.width();
    height = image.height();
    return true;
}

bool CQtSkinCanvas::BitmapSize(int id, int& width, int& height) const {
    return CQtSkinBitmaps::Instance().BitmapSize(id, width, height);
}

void CQtSkinCanvas::Blit(int id, int x, int y, int sx, int sy, int w, int h) {
    const QImage& image = CQtSkinBitmaps::Bitmap(id);
    // Qt takes a source extent of zero or less as reaching to the picture's edge, so an empty area
    // has to be skipped here or it would draw pixels.
    if (image.isNull() || w <= 0 || h <= 0) return;
    m_painter.drawImage(QPoint(x, y), image, QRect(sx, sy, w, h));
}

void CQtSkinCanvas::StretchBlit(int id, int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
    const QImage& image = CQtSkinBitmaps::Bitmap(id);
    if (image.isNull() || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
    m_painter.drawImage(QRect(x, y, w, h), image, QRect(sx, sy, sw, sh));
}

void CQtSkinCanvas::FillRect(const SkinRect& rect, SkinRgb colour) {
    m_painter.fillRect(ToQRect(rect), ToQColor(colour));
}

// Each call needs one matching PopClip, which also undoes other painter state set in between.
// Nested clips can only shrink: 0..100 followed by 50..150 leaves 50..100.
void CQtSkinCanvas::PushClip(const SkinRect& rect) {
    m_painter.save();
    if (m_painter.hasClipping())
        m_painter.setClipRect(ToQRect(rect), Qt::IntersectClip);
    else
        m_painter.setClipRect(ToQRect(rect));
}

void CQtSkinCanvas::PopClip() { m_painter.restore(); }

QFont CQtSkinCanvas::FontFor(const CSkinFont& font) {
    QFont f(font.IsSkinFace() ? QString(kCjkFamily) : FromGbk(font.FaceName()));
    // QFont rejects pixel sizes of 0 or below, hence the fallback of 12.
    f.setPixelSize(font.PixelSize() > 0 ? font.PixelSize() : 12);
    f.setWeight(QFont::Weight(font.Weight()));
    f.setItalic(font.Italic());
    f.setUnderline(font.Underline());
    f.setStrikeOut(font.StrikeOut());
    return f;
}

QString CQtSkinCanvas::FromGbk(const std::string& gbk) { return QString::fromStdString(GbkToUtf8(gbk)); }

std::string CQtSkinCanvas::ToGbk(const QString& text) { return Utf8ToGbk(text.toStdString()); }

void CQtSkinCanvas::DrawText(int x, int y, const CSkinFont& font, SkinRgb colour, const std::string& gbk) {
    if (gbk.empty()) return;
    m_painter.save();
    m_painter.setFont(FontFor(font));
    m_painter.setPen(ToQColor(colour));
    // The large rectangle merely gives the text room to the right and below; x and y are its top
    // left corner.
    m_painter.drawText(QRect(x, y, 4096, 4096), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, FromGbk(gbk));
    m_painter.restore();
}

void CQtSkinCanvas::DrawTextIn(const SkinRect& rect, const CSkinFont& font, SkinRgb colour, const std::string& gbk,
                               unsigned flags) {
    if (gbk.empty()) return;
    m_painter.save();
    m_painter.setFont(FontFor(font));
    m_painter.setPen(ToQColor(colour));
    int qtFlags = Qt::AlignLeft | Qt::AlignTop;
    // Centring replaces the top left alignment, while word wrapping is added to whichever
    // alignment was chosen.
    if (flags & kCentreSingleLine) qtFlags = Qt::AlignCenter | Qt::TextSingleLine;
    if (flags & kWordBreak) qtFlags |= Qt::TextWordWrap;
    m_painter.drawText(ToQRect(rect), qtFlags, FromGbk(gbk));
    m_painter.restore();
}

}  // namespace zq
