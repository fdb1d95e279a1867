/*
 * Shows the client's main window and passes what happens in it to CMainDlg, which takes the
 * decisions. The constructor reads size and control rectangles from the template, Attach connects
 * the core, and OnInitialised creates the link and state buttons. Button clicks and menu choices
 * end in m_dlg->OnCommand, while the core calls back through the port methods to show, hide,
 * repaint or open menus. LayOut places the children again whenever the size or a child widget
 * changes. Destroy does not delete the object: it sets m_destroyed, which later port calls and
 * menu results check before acting.
 */
#include "frontends/qt/shell/main_window_view.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "client/main_dlg.h"
#include "config/texts.h"
#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/qt_trace.h"
#include "frontends/qt/shell/skin_button_view.h"
#include "frontends/qt/shell/skin_menu.h"
#include "ui/shell/resource_catalog.h"
#include "ui/shell/skin_image_button.h"

namespace zq {

namespace {

// The state button's pictures: normal, hover, pressed, and normal again for disabled.
constexpr uint16_t kStateNormal = 169, kStateHover = 170, kStatePressed = 171;
constexpr int kWindowIcon = 245;

// SkinRect stores edges, while this QRect constructor takes a width and a height.
QRect ToQRect(const SkinRect& r) { return {r.left, r.top, r.Width(), r.Height()}; }

}  // namespace

CMainWindowView::CMainWindowView(QWidget* parent, bool layered) : CSkinDialogView(parent, layered) {
    // The template's size and control rectangles; the layout moves the tree, the panel and the links.
    int width = 192, height = 422;
    if (const auto t = FindDialogTemplate(kMainTemplate)) {
        width = t->width;
        height = t->height;
        for (const DialogControl& c : t->controls) SetControlRect(c.id, QRect(c.x, c.y, c.width, c.height));
    }
    resize(width, height);
    const QPixmap icon(QString::fromStdString(ResourcePath(ResourceKind::kIcon, kWindowIcon)));
    if (!icon.isNull()) setWindowIcon(QIcon(icon));
    // A top-level window of its own (the dialog flag would tie it to a parent and keep it off the task bar).
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    EnableXPLook(this, true);  // its menus (tray, state, friend tree) take the flat look
}

CMainWindowView::~CMainWindowView() = default;

// Null is allowed and takes the skin away; painting and mouse handling then stop early.
void CMainWindowView::Attach(CMainDlg* dlg) {
    m_dlg = dlg;
    SetSkin(dlg ? &dlg->Skin() : nullptr);
}

void CMainWindowView::SetTreeWidget(QWidget* tree) {
    m_tree = tree;
    if (m_tree) m_tree->setParent(this);
    LayOut();
}

void CMainWindowView::SetAdvertWidget(QWidget* advert, std::function<void(const std::string&)> navigate) {
    m_advert = advert;
    m_navigate = std::move(navigate);
    if (m_advert) {
        m_advert->setParent(this);
        // The panel first gets its template size because LayOut passes the widget's current size
        // to AdvertRect. Without this step the widget's own default size would decide the layout.
        const SkinRect r = ControlRect(CMainWindowLayout::kAdvertId);
        m_advert->resize(r.Width(), r.Height());
    }
    LayOut();
}

CSkinButtonView* CMainWindowView::LinkButton(int id) const {
    const auto it = m_links.find(id);
    return it == m_links.end() ? nullptr : it->second;
}

void CMainWindowView::OnInitialised() {
    // Link buttons: tool-tip text first (SetBitmaps makes the tool tip), one picture for the four states.
    auto make = [this](int id, uint16_t normal, uint16_t hover, uint16_t pressed, const std::string& toolTip) {
        auto presenter = std::make_unique<CSkinImageButton>();
        // The reference is taken before the presenter moves into the view, since the pointer is
        // empty afterwards and the tool tip and bitmaps are still to be set.
        CSkinImageButton& button = *presenter;
        auto* view = new CSkinButtonView(std::move(presenter), id, this);
        const SkinRect r = ControlRect(id);
        view->setGeometry(ToQRect(r));
        button.m_toolTipText = toolTip;
        button.SetBitmaps(CQtSkinBitmaps::Instance(), normal, hover, pressed, normal);
        // m_dlg is looked up at click time, so buttons made before Attach, or after a change of
        // core object, reach the current one.
        connect(view, &QAbstractButton::clicked, this, [this, id] {
            if (m_dlg) m_dlg->OnCommand(id);
        });
        view->show();
        m_links[id] = view;
        return view;
    };
    for (int id = CMainWindowLayout::kFirstLinkId; id <= CMainWindowLayout::kLastLinkId; ++id) {
        const auto picture = uint16_t(CMainWindowLayout::LinkPicture(id));
        CSkinButtonView* view = make(id, picture, picture, picture, CMainWindowLayout::LinkToolTip(id));
        view->setCursor(Qt::PointingHandCursor);  // the hand over the links only
    }
    make(CMainWindowLayout::kStateButtonId, kStateNormal, kStateHover, kStatePressed, {});
    LayOut();
}

void CMainWindowView::LayOut() {
    const int w = width(), h = height();
    if (m_tree) m_tree->setGeometry(ToQRect(CMainWindowLayout::TreeRect(w, h)));
    if (m_advert) {
        const SkinRect r = CMainWindowLayout::AdvertRect(w, h, m_advert->width(), m_advert->height());
        m_advert->setGeometry(ToQRect(r));
    }
    for (auto& [id, view] : m_links) {
        // m_links also holds the state button; it keeps the rectangle it was given when it was
        // made.
        if (!CMainWindowLayout::IsLinkButton(id)) continue;
        view->setGeometry(ToQRect(CMainWindowLayout::LinkRect(id, w, h, view->width(), view->height())));
    }
}

// Without a core object the default caption is returned, so painting needs no check of its own.
MainCaption CMainWindowView::Caption() const {
    MainCaption caption;
    if (!m_dlg) return caption;
    caption.loggedIn = m_dlg->LoggedIn();
    caption.face = m_dlg->Profile().m_face;
    caption.text = m_dlg->CaptionText();
    return caption;
}

void CMainWindowView::paintEvent(QPaintEvent*) {
    if (!Skin()) return;
    QPainter painter(this);
    CQtSkinCanvas canvas(painter);
    const SkinRect panel = ControlRect(CMainWindowLayout::kAdvertId);
    // Without a panel the top edge is worked out from the template's size, so the background is
    // painted as if the panel were there.
    const int advertTop =
        m_advert ? m_advert->y() : CMainWindowLayout::AdvertRect(width(), height(), panel.Width(), panel.Height()).top;
    const MainCaption caption = Caption();
    CMainWindowLayout::Paint(canvas, *Skin(), {0, 0, width(), height()}, advertTop, caption);
    // Kept at paint time, so CaptionShown tells what was really drawn and not the latest text of
    // the core.
    m_caption = CQtSkinCanvas::FromGbk(caption.text);
}

void CMainWindowView::resizeEvent(QResizeEvent* event) {
    CSkinDialogView::resizeEvent(event);
    LayOut();
    update();  // the whole window, after a size change
}

void CMainWindowView::mousePressEvent(QMouseEvent* event) {
    // The base class sees the press first; the menu and the face click come on top of its
    // handling.
    CSkinDialogView::mousePressEvent(event);
    if (!m_dlg) return;
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::RightButton && CSkinDialog::InMoveBand(p.y())) {
        RunSystemMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() == Qt::LeftButton && CMainWindowLayout::InFace(p.x(), p.y())) m_dlg->OnFaceClick();
}

void CMainWindowView::RunSystemMenu(const QPoint& globalPos) {
    // The window has no system frame: its system menu opens from the caption band. String 101 empty: no item.
    const std::string& about = CoreTexts::AboutMenuItem();
    if (about.empty()) return;
    const std::vector<ChatMenuItem> items{{kAboutCommand, about, true}};
    // The menu runs until the user chooses or leaves it, and the core may destroy the window
    // meanwhile, so both conditions are tested after it returns.
    if (PopupSkinMenu(items, globalPos, this) == kAboutCommand && m_dlg && !m_destroyed) m_dlg->OnAbout();
}

// Closing is a request to the core, which decides what becomes of the window. Without a core the
// window just hides.
void CMainWindowView::reject() {
    if (m_dlg)
        m_dlg->OnClose();
    else
        hide();
}

void CMainWindowView::closeEvent(QCloseEvent* event) {
    // Ignoring the event stops Qt from closing the window by itself; every close request takes the
    // path through reject, and after Destroy it has no effect.
    event->ignore();
    if (!m_destroyed) reject();
}

bool CMainWindowView::event(QEvent* e) {
    // The base handles the event first, so the state read below is the one after the change.
    const bool handled = CSkinDialogView::event(e);
    const auto type = e->type();
    if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowStateChange) {
        // Minimised is tested before visible because Qt still counts a minimised window as
        // visible.
        const QString state = isMinimized() ? QStringLiteral("minimised")
                              : isVisible() ? QStringLiteral("shown")
                                            : QStringLiteral("hidden");
        if (state != m_lastState) {
            m_lastState = state;
            CQtTrace::Line("window " + state);
        }
    }
    return handled;
}

void CMainWindowView::ShowNormal() {
    if (m_destroyed) return;
    showNormal();
}

void CMainWindowView::Hide() {
    if (m_destroyed) return;
    hide();
    // A window never shown reports no hide event: the state is news all the same.
    if (m_lastState != QLatin1String("hidden")) {
        m_lastState = QStringLiteral("hidden");
        CQtTrace::Line(QStringLiteral("window hidden"));
    }
}

void CMainWindowView::BringToFront() {
    if (m_destroyed || !isVisible()) return;
    raise();
    activateWindow();
}

void CMainWindowView::Destroy() {
    if (m_destroyed) return;
    // Set before hide and the callback, so a nested Destroy returns at once and m_onDestroy runs a
    // single time.
    m_destroyed = true;
    CQtTrace::Line(QStringLiteral("window destroyed"));
    hide();
    if (m_onDestroy) m_onDestroy();
}

void CMainWindowView::ScreenSize(int& width, int& height) const {
    // Fallback size for when Qt reports no primary screen. The size given otherwise is that of the
    // full screen, including any task bar area.
    width = 1024, height = 768;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->geometry();
        width = g.width();
        height = g.height();
    }
}

void CMainWindowView::WindowSize(int& w, int& h) const {
    w = width();
    h = height();
}

void CMainWindowView::Restore() {
    if (m_destroyed) return;
    showNormal();
}

void CMainWindowView::RepaintCaption() {
    if (m_destroyed) return;
    update(0, 0, width(), 100);
    if (!m_dlg) return;
    const QString text = CQtSkinCanvas::FromGbk(m_dlg->CaptionText());
    // Compared with the last traced text and not with m_caption, so a change is traced even if no
    // paint follows, and repeated calls with the same text stay silent.
    if (text != m_tracedCaption) {
        m_tracedCaption = text;
        CQtTrace::Line("caption " + text);
    }
}

void CMainWindowView::RunMenu(const TrayMenu& menu, bool rightAligned) {
    SkinMenuOptions options;
    options.defaultItem = menu.m_defaultItem;
    options.defaultByPosition = menu.m_defaultByPosition;
    options.rightAlignToPoint = rightAligned;
    const int command = PopupSkinMenu(menu.m_popup, QCursor::pos(), this, options);
    // 0 stands for no choice and is not forwarded. The other checks come after the menu because
    // the window can be destroyed while it is open.
    if (command != 0 && m_dlg && !m_destroyed) m_dlg->OnCommand(command);
}

void CMainWindowView::ShowTrayMenu(const TrayMenu& menu) { RunMenu(menu, true); }

void CMainWindowView::ShowStateMenu(const TrayMenu& menu) { RunMenu(menu, false); }

void CMainWindowView::NavigateAdvertisement(const std::string& url) {
    if (m_navigate) m_navigate(url);
}

}  // namespace zq
