/*
 * Puts the core's tray icon into the desktop's notification area and passes mouse activity back to
 * the core's tray object. Icons come either from a strip of faces or from single icon files. Add
 * creates the icon, ShowIcon swaps its picture and Remove deletes it; trace lines for swaps are
 * held back until the event loop runs again, so a burst of changes gives one line at most.
 */
#include "frontends/qt/shell/qt_tray_port.h"

#include <QImage>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/qt_trace.h"
#include "ui/shell/resource_catalog.h"
#include "ui/shell/system_tray.h"

namespace zq {

namespace {

constexpr int kSmallFaceStrip = 168;
constexpr int kSmallFace = 16;

}  // namespace

CQtTrayPort::CQtTrayPort(QObject* parent) : QObject(parent) {}

// The icon is created without a parent, so Qt won't delete it for us.
CQtTrayPort::~CQtTrayPort() { delete m_icon; }

QIcon CQtTrayPort::IconFor(const TrayIcon& icon) {
    if (icon.m_kind == TrayIcon::Kind::kFace) {
        const QImage& strip = CQtSkinBitmaps::Bitmap(kSmallFaceStrip);
        const int x = icon.m_number * kSmallFace;
        // Face 3 starts at x = 48 and needs a strip at least 64 pixels wide. A number outside the
        // strip gives a null icon, which Add and ShowIcon report as false.
        if (strip.isNull() || icon.m_number < 0 || x + kSmallFace > strip.width()) return {};
        return QIcon(QPixmap::fromImage(strip.copy(x, 0, kSmallFace, kSmallFace)));
    }
    const QPixmap picture(QString::fromStdString(ResourcePath(ResourceKind::kIcon, icon.m_number)));
    if (picture.isNull()) return {};
    return QIcon(picture);
}

QString CQtTrayPort::Describe(const TrayIcon& icon) {
    return (icon.m_kind == TrayIcon::Kind::kFace ? QStringLiteral("face ") : QString()) +
           QString::number(icon.m_number);
}

bool CQtTrayPort::Add(int id, const TrayIcon& icon, const std::string& gbkTip) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        CQtTrace::Line(QStringLiteral("tray unavailable"));
        return false;
    }
    const QIcon picture = IconFor(icon);
    if (picture.isNull()) return false;
    // The old icon goes only after the new picture has loaded, so a failed Add leaves the existing
    // one in place.
    delete m_icon;
    m_id = id;
    m_icon = new QSystemTrayIcon(picture);
    m_icon->setToolTip(CQtSkinCanvas::FromGbk(gbkTip));
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // The core's tray may already be detached while the icon still exists.
        if (!m_tray) return;
        // Qt reports a completed click: the left one as the press the tray reacts to, the context request as
        // the right button's release.
        if (reason == QSystemTrayIcon::Trigger)
            m_tray->OnTrayNotification(m_id, TrayMouse::kLeftButtonDown);
        else if (reason == QSystemTrayIcon::Context)
            m_tray->OnTrayNotification(m_id, TrayMouse::kRightButtonUp);
        else if (reason == QSystemTrayIcon::DoubleClick)
            m_tray->OnTrayNotification(m_id, TrayMouse::kDoubleClick);
    });
    m_icon->show();
    m_lastTraced = "tray icon " + Describe(icon);
    CQtTrace::Line(m_lastTraced);
    return true;
}

// Returns false, with the shown picture unchanged, when there is no icon yet or the new one can't
// be loaded.
bool CQtTrayPort::ShowIcon(const TrayIcon& icon) {
    if (!m_icon) return false;
    const QIcon picture = IconFor(icon);
    if (picture.isNull()) return false;
    m_icon->setIcon(picture);
    if (CQtTrace::On() && !m_traceQueued) {
        // Traced once the core's handler is done: a state change sets a default icon and starts an
        // animation in one go, and the frames of an animation are no news.
        m_traceQueued = true;
        // A zero timer fires once control is back in the event loop. With this object as its
        // context, it is dropped if the port is destroyed first.
        QTimer::singleShot(0, this, [this] { TraceSettled(); });
    }
    return true;
}

void CQtTrayPort::TraceSettled() {
    m_traceQueued = false;
    // The icon may have been removed or the tray detached since the line was queued.
    if (!m_tray || !m_icon) return;
    QString line;
    if (m_tray->Animating()) {
        line = QStringLiteral("tray animation");
        for (const TrayIcon& icon : m_tray->IconList()) line += ' ' + Describe(icon);
    } else {
        line = "tray icon " + Describe(m_tray->DefaultIcon());
    }
    // Animation frames pass through ShowIcon as well; comparing with the last line keeps a running
    // animation from being logged again.
    if (line == m_lastTraced) return;
    m_lastTraced = line;
    CQtTrace::Line(line);
}

void CQtTrayPort::Remove() {
    if (!m_icon) return;
    m_icon->hide();
    delete m_icon;
    // The other methods take null to mean that no icon exists, and Add deletes whatever is stored
    // here, so the pointer must not be left dangling.
    m_icon = nullptr;
    m_lastTraced.clear();
}

}  // namespace zq
