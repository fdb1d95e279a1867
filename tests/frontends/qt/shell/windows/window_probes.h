#pragma once
#include <QApplication>
#include <QImage>
#include <QWidget>

namespace zq::test {

// The window as it paints itself, after it is shown.
inline QImage Shot(QWidget& w) {
    if (!w.isVisible()) w.show();
    QApplication::processEvents();
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels of `area` within 40 per channel of `colour`.
inline int CountNear(const QImage& image, const QRect& area, QRgb colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qAbs(qRed(p) - qRed(colour)) < 40 && qAbs(qGreen(p) - qGreen(colour)) < 40 &&
                 qAbs(qBlue(p) - qBlue(colour)) < 40;
        }
    return n;
}

// `area` of the shot shows the picture's block from `source` on, pixel for pixel.
inline bool SamePixels(const QImage& shot, const QRect& area, const QImage& picture, QPoint source) {
    if (picture.isNull()) return false;
    const QImage want = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            if (shot.pixel(area.x() + x, area.y() + y) != want.pixel(source.x() + x, source.y() + y)) return false;
    return true;
}

}  // namespace zq::test
