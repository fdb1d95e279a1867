/*
 * Places top-level windows and brings them forward with the client's icon, which is loaded once
 * and shared.
 */
#include "frontends/qt/shell/window_placement.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "ui/shell/resource_catalog.h"

namespace zq {

void CenterOnScreen(QWidget& window) {
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // The frame is included because move() positions the frame's corner, not the client area's.
    QRect g = window.frameGeometry();
    g.moveCenter(screen->availableGeometry().center());
    window.move(g.topLeft());
}

const QIcon& ClientIcon() {
    // Loaded on the first call, which must come after the application object exists, as QPixmap
    // needs it.
    static const QIcon icon = [] {
        QIcon both;
        for (int id : {128, 245}) {
            const QPixmap picture(QString::fromStdString(ResourcePath(ResourceKind::kIcon, id)));
            if (!picture.isNull()) both.addPixmap(picture);
        }
        return both;
    }();
    return icon;
}

void ShowForeground(QWidget& window) {
    if (!ClientIcon().isNull()) window.setWindowIcon(ClientIcon());
    // show() alone would leave a minimised window minimised.
    if (window.isMinimized())
        window.showNormal();
    else
        window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace zq
