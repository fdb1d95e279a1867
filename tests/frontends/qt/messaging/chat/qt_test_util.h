#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace zq::test {

// Shown and made the active window, as a click on it would.
inline void Activate(QWidget* w) {
    w->show();
    w->raise();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

// A mouse event as the window system gives it: the cursor goes there first.
inline void SendMouse(QWidget* w, QEvent::Type type, const QPoint& local, Qt::MouseButton button = Qt::NoButton,
                      Qt::MouseButtons held = Qt::NoButton) {
    const QPoint global = w->mapToGlobal(local);
    QCursor::setPos(global);
    QMouseEvent e(type, QPointF(local), QPointF(global), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The window as the screen shows it now (what was last drawn into it), not painted afresh.
inline QImage OnScreen(QWidget* w) {
    return QGuiApplication::primaryScreen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

inline int CountNear(const QImage& image, const QRect& area, QRgb colour, int tolerance = 40) {
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qAbs(qRed(p) - qRed(colour)) < tolerance && qAbs(qGreen(p) - qGreen(colour)) < tolerance &&
                 qAbs(qBlue(p) - qBlue(colour)) < tolerance;
        }
    return n;
}

}  // namespace zq::test
