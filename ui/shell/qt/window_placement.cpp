/*
 * Places and raises top-level Qt windows.
 */
#include "ui/shell/qt/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace zq {

void CenterOnScreen(QWidget& window) {
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // The frame geometry includes the title bar and borders, and move() positions that same frame,
    // so the decorated window is what gets centred.
    QRect g = window.frameGeometry();
    g.moveCenter(screen->availableGeometry().center());
    window.move(g.topLeft());
}

void ShowForeground(QWidget& window) {
    if (window.isMinimized())
        window.showNormal();
    else
        window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace zq
