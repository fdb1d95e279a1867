/*
 * Shows a popup menu at a point, waits for the choice and returns its command id, or 0 when
 * nothing was chosen. PopupSkinMenu picks the look from a property that EnableXPLook sets on the
 * window: either a plain QMenu, or a CSkinMenu whose items are measured and drawn by CVEXMenu. In
 * the flat case Build fills the item and action lists, CSkinMenuStyle hands the measured sizes to
 * Qt's layout, and paintEvent draws into the rectangles Qt computed. Both looks end in Run, which
 * executes and deletes the menu.
 */
#include "frontends/qt/shell/skin_menu.h"

#include <memory>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QString>
#include <QStyleOptionMenuItem>

#include "ui/shell/owner_menu.h"
#include "frontends/qt/shell/qt_skin_canvas.h"
#include "ui/shell/skin_font.h"

namespace zq {

namespace {

constexpr const char* kMenuProperty = "XPWndProp_MenuXP";
// Room the menu window keeps for the sub-menu arrow beyond the measured width, as the system
// adds its check-mark width to owner-drawn items.
constexpr int kArrowRoom = 12;

// Gives CVEXMenu text sizes in Qt's fonts. Both weights are prepared in the constructor, so a
// measurement only has to pick one.
class CQtMenuMetrics : public IMenuTextMetrics {
public:
    explicit CQtMenuMetrics(const CSkinFont& font) : m_normal(CQtSkinCanvas::FontFor(font)), m_bold(BoldOf(font)) {}

    int TextHeight() const override { return m_normal.height(); }
    int TextWidth(const std::string& gbk, bool bold) const override {
        return (bold ? m_bold : m_normal).horizontalAdvance(CQtSkinCanvas::FromGbk(gbk));
    }

private:
    // Takes the font by value, so making it bold does not touch the caller's font.
    static QFont BoldOf(CSkinFont font) {
        font.SetBold(true);
        return CQtSkinCanvas::FontFor(font);
    }
    QFontMetrics m_normal;
    QFontMetrics m_bold;
};

// A negative defaultItem means no default. By position, only the top level counts and separators
// take up a position: in "A, separator, B" position 2 is B. By id, an item at any depth can match,
// but an entry that opens a sub-menu cannot.
bool IsDefaultItem(const MenuItem& item, int position, bool top, const SkinMenuOptions& options) {
    if (options.defaultItem < 0 || item.separator) return false;
    if (options.defaultByPosition) return top && position == options.defaultItem;
    return item.children.empty() && item.id == options.defaultItem;
}

// The text Qt keeps for an item: without the shortcut part, which the flat look measures itself.
QString LabelOf(const std::string& utf8) {
    // "Copy\tCtrl+C" gives "Copy"; a text without a tab is returned whole.
    const QString text = QString::fromStdString(utf8);
    const auto tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? text : text.left(tab);
}

// Leaves layout, tracking and activation to QMenu but paints everything itself. m_items[i] and
// m_actions[i] describe the same entry; painting and the character keys rely on that, so both
// lists must grow together.
class CSkinMenu : public QMenu {
public:
    explicit CSkinMenu(QWidget* parent) : QMenu(parent), m_metrics(m_font) {
        // Keeps Qt's layout out of the strip at the right and bottom where the shadow is drawn.
        setContentsMargins(0, 0, CVEXMenu::kShadowBand, CVEXMenu::kShadowBand);
    }

    // Fills the menu and, by recursion, its sub-menus. Meant to run once per menu, as it appends
    // to the lists without clearing them.
    void Build(const MenuItem& popup, const SkinMenuOptions& options, bool top) {
        int position = 0;
        for (const auto& child : popup.children) {
            OwnerMenuItem item;
            // The drawn item keeps the full text with its shortcut part, while the QAction below
            // gets only the label.
            item.text = CQtSkinCanvas::ToGbk(QString::fromStdString(child.text));
            item.isDefault = IsDefaultItem(child, position++, top, options);
            QAction* action = nullptr;
            if (child.separator) {
                item.separator = true;
                action = addSeparator();
            } else if (!child.children.empty()) {
                auto* sub = new CSkinMenu(this);
                sub->setTitle(LabelOf(child.text));
                // Qt does not pass a widget's own style on to its children, so each sub-menu is
                // given it explicitly, before its own Build hands it further down.
                sub->setStyle(style());
                sub->Build(child, options, false);
                action = addMenu(sub);
                item.popup = true;
                m_hasSubMenu = true;
            } else {
                action = addAction(LabelOf(child.text));
                action->setData(child.id);
                item.id = child.id;
                item.disabled = options.disabled.count(child.id) != 0;
                // An id found in both sets gets the check mark, not the radio mark.
                if (options.checked.count(child.id))
                    item.mark = OwnerMenuMark::kCheck;
                else if (options.radio.count(child.id))
                    item.mark = OwnerMenuMark::kRadio;
                if (auto icon = options.icons.find(child.id); icon != options.icons.end()) item.icon = icon->second;
            }
            // Only command items can be disabled here; separators and sub-menu entries keep the
            // default.
            action->setEnabled(!item.disabled);
            m_items.push_back(item);
            m_actions.push_back(action);
        }
        // Takes the complete list, so it has to wait until the loop has added the last item.
        CVEXMenu::UpdateMenu(m_items, false, m_metrics, true);
    }

    // All rows share one size, taken from the first item that is not a separator. A separator has
    // the same width but its own height, derived from the text height. In a menu holding nothing
    // but separators the width stays 0.
    QSize ItemSize(bool separator) const {
        int width = 0, height = 0;
        for (const auto& item : m_items) {
            if (item.separator) continue;
            CVEXMenu::MeasureItem(item.itemData, width, height);
            break;
        }
        if (m_hasSubMenu) width += kArrowRoom;
        if (separator) height = CVEXMenu::SeparatorHeightFor(m_metrics.TextHeight());
        return {width, height};
    }

protected:
    void showEvent(QShowEvent* event) override {
        // Must come before the menu is on screen; otherwise the grab would contain the menu
        // itself.
        SaveScreenUnder();
        QMenu::showEvent(event);
    }

    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setClipRegion(event->region());
        // The whole saved picture is laid down first; the body painted next covers all of it but
        // the shadow band.
        if (!m_shadow.isNull()) painter.drawImage(0, 0, m_shadow);
        CQtSkinCanvas dc(painter);
        const SkinRect body{0, 0, width() - CVEXMenu::kShadowBand, height() - CVEXMenu::kShadowBand};
        dc.FillRect({body.left + CVEXMenu::kBorder, body.top + CVEXMenu::kBorder, body.right - CVEXMenu::kBorder,
                     body.bottom - CVEXMenu::kBorder},
                    CVEXMenu::kItemBack);
        CVEXMenu::DrawBorder(dc, body, false);
        OwnerMenuItemState state;
        state.hideAccel = !style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this);
        for (std::size_t i = 0; i < m_actions.size(); ++i) {
            const QRect r = actionGeometry(m_actions[i]);
            // Skips entries that Qt gave no rectangle and those outside the area to be repainted.
            if (!r.isValid() || !event->rect().intersects(r)) continue;
            state.selected = activeAction() == m_actions[i];
            // QRect's right and bottom are inclusive, SkinRect's are exclusive: a row at x 2 with
            // width 100 has right() 101 and is passed as 102.
            CVEXMenu::DrawItem(dc, {r.left(), r.top(), r.right() + 1, r.bottom() + 1}, m_items[i], state, m_metrics,
                               m_font);
        }
    }

    // A single printable character without Ctrl or Meta is looked up by CVEXMenu::MenuChar instead
    // of Qt's own mnemonic search. Arrows, Escape, Return and the like go to QMenu unchanged.
    void keyPressEvent(QKeyEvent* event) override {
        const QString text = event->text();
        const bool character = text.size() == 1 && text[0].isPrint() &&
                               !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
        if (!character) {
            QMenu::keyPressEvent(event);
            return;
        }
        const std::string gbk = CQtSkinCanvas::ToGbk(text);
        // A one-byte character is its own code; in a two-byte one the first byte is the high half,
        // so 0xC4 0xE3 becomes 0xC4E3. Any other length leaves 0, and MenuChar is not asked.
        unsigned code = 0;
        if (gbk.size() == 1) code = static_cast<unsigned char>(gbk[0]);
        if (gbk.size() == 2)
            code = (unsigned{static_cast<unsigned char>(gbk[0])} << 8) | static_cast<unsigned char>(gbk[1]);
        const uint32_t answer = code ? CVEXMenu::MenuChar(m_items, code, CVEXMenu::kMenuCharPopup) : 0;
        event->accept();
        // The high word of the answer says what to do, the low word which item. Anything but
        // execute beeps and leaves the menu open.
        if ((answer >> 16) != CVEXMenu::kMenuCharExecute) {
            QApplication::beep();
            return;
        }
        // The low word counts separators too: 3 is the fourth entry of the menu, the same index as
        // in m_items.
        QAction* action = m_actions[answer & 0xFFFF];
        // The key sent below acts on the active action, so the found one has to be made active
        // first.
        setActiveAction(action);
        // Executing is what the menu does for Return on the hot item: open a sub-menu, run a command.
        QKeyEvent execute(QEvent::KeyPress, action->menu() ? Qt::Key_Right : Qt::Key_Return, Qt::NoModifier);
        QMenu::keyPressEvent(&execute);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        // A click on a separator leaves the menu open.
        if (QAction* action = actionAt(event->position().toPoint()); action && action->isSeparator()) {
            event->accept();
            return;
        }
        QMenu::mouseReleaseEvent(event);
    }

private:
    // The screen under the menu, kept for the shadow: the menu window is opaque, so the band along the
    // right and bottom edges shows the saved pixels darkened.
    void SaveScreenUnder() {
        const QSize size = this->size();
        QImage image(size, QImage::Format_RGB32);
        // White remains under the shadow when there is no screen or the grab yields nothing.
        image.fill(Qt::white);
        if (QScreen* s = screen()) {
            // The grab counts from the screen's own corner: a menu at x 2020 on a screen that
            // starts at 1920 is read from x 100.
            const QPoint at = pos() - s->geometry().topLeft();
            const QPixmap shot = s->grabWindow(0, at.x(), at.y(), size.width(), size.height());
            if (!shot.isNull()) {
                QPainter p(&image);
                p.drawPixmap(0, 0, shot);
            }
        }
        const int w = size.width() - CVEXMenu::kShadowBand;
        const int h = size.height() - CVEXMenu::kShadowBand;
        // The right strip is shaded in every row, the part left of it only from row h down. Each
        // pixel of the band is thus visited once; a second visit would darken the corner twice, as
        // Shade works in place.
        for (int y = 0; y < size.height(); ++y) {
            for (int x = w; x < size.width(); ++x) Shade(image, x, y, w, h);
            if (y >= h)
                for (int x = 0; x < w; ++x) Shade(image, x, y, w, h);
        }
        m_shadow = image;
    }

    static void Shade(QImage& image, int x, int y, int w, int h) {
        const int d = CVEXMenu::ShadowDepth(x, y, w, h);
        // A negative depth means no shadow falls on this pixel, which keeps its saved colour.
        if (d < 0) return;
        const QRgb p = image.pixel(x, y);
        const SkinRgb c = CVEXMenu::ShadowPixel({qRed(p), qGreen(p), qBlue(p)}, d);
        image.setPixel(x, y, qRgb(c.r, c.g, c.b));
    }

    // Must stay declared before m_metrics, which is constructed from it; members are initialised
    // in declaration order.
    CSkinFont m_font;
    CQtMenuMetrics m_metrics;
    std::vector<OwnerMenuItem> m_items;
    std::vector<QAction*> m_actions;  // one per item, separators included
    // One sub-menu is enough to widen every row by kArrowRoom.
    bool m_hasSubMenu = false;
    QImage m_shadow;
};

// Sizes and margins of the flat menus; everything else is the application style's.
class CSkinMenuStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        // The test on the widget type limits the changes to the flat menus; any other widget, or
        // none, gets the base style's value.
        if (dynamic_cast<const CSkinMenu*>(widget)) {
            switch (metric) {
                // The panel is as wide as the border that paintEvent draws, so the rows start just
                // inside it.
                case PM_MenuPanelWidth: return CVEXMenu::kBorder;
                case PM_MenuHMargin:
                case PM_MenuVMargin:
                case PM_MenuDesktopFrameWidth:
                case PM_MenuTearoffHeight: return 0;
                default: break;
            }
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        const auto* menu = dynamic_cast<const CSkinMenu*>(widget);
        if (menu && type == CT_MenuItem) {
            const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            // Qt's own content size is ignored, because it comes from the label without the
            // shortcut part. Without a menu item option the row counts as an ordinary one.
            return menu->ItemSize(item && item->menuItemType == QStyleOptionMenuItem::Separator);
        }
        // Returns the total Qt added up, so that the base style puts nothing more around it.
        if (menu && type == CT_Menu) return size;
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (dynamic_cast<const CSkinMenu*>(widget)) {
            // A greyed item can be hot: it shows the greyed selection.
            if (hint == SH_Menu_AllowActiveAndDisabled) return 1;
            if (hint == SH_Menu_FlashTriggeredItem || hint == SH_Menu_FadeOutOnHide) return 0;
        }
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// The system-drawn menu for windows that did not opt in.
void FillPlain(QMenu& menu, const MenuItem& popup, const SkinMenuOptions& options, bool top) {
    // Counts positions as Build does, separators included, so defaultItem picks the same entry in
    // both looks.
    int position = 0;
    for (const auto& child : popup.children) {
        const bool isDefault = IsDefaultItem(child, position++, top, options);
        if (child.separator) {
            menu.addSeparator();
        } else if (!child.children.empty()) {
            QMenu* sub = menu.addMenu(LabelOf(child.text));
            FillPlain(*sub, child, options, false);
        } else {
            // Here the text keeps its tab, since QMenu itself sets what follows it apart as the
            // shortcut.
            QString text = QString::fromStdString(child.text);
            QAction* action = menu.addAction(text);
            action->setData(child.id);
            action->setEnabled(options.disabled.count(child.id) == 0);
            const bool check = options.checked.count(child.id) != 0;
            const bool radio = options.radio.count(child.id) != 0;
            // The plain look makes no difference between the two marks: both become a checked
            // action.
            if (check || radio) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            if (isDefault) menu.setDefaultAction(action);
        }
    }
}

// The menu lives on the heap as a child of its owner: a window destroyed while its menu is open takes
// the menu with it, and exec then answers no command.
int Run(QMenu* menu, const QPoint& globalPos, bool rightAlign, int shadowBand) {
    // exec runs a nested event loop in which the owner, and the menu with it, can be destroyed.
    // The pointer then becomes null.
    QPointer<QMenu> guard(menu);
    QPoint at = globalPos;
    // Lines up the body's right edge, not the shadow's, with the point: a width of 150 with a band
    // of 4 would shift the menu left by 146.
    if (rightAlign) at.rx() -= menu->sizeHint().width() - shadowBand;
    QAction* chosen = menu->exec(at);
    // guard is tested first, as the chosen action dies with the menu. The id is read before the
    // delete for the same reason, and an action without data answers 0.
    const int command = guard && chosen ? chosen->data().toInt() : 0;
    delete guard.data();
    return command;
}

}  // namespace

void EnableXPLook(QWidget* window, bool enable) {
    if (!window) return;
    // Setting an invalid QVariant removes a dynamic property, so IsXPLookOn needs to test only
    // that it exists, not its value.
    window->setProperty(kMenuProperty, enable ? QVariant(1) : QVariant());
}

bool IsXPLookOn(const QWidget* window) { return window && window->property(kMenuProperty).isValid(); }

int PopupSkinMenu(const MenuItem& popup, const QPoint& globalPos, QWidget* owner, const SkinMenuOptions& options) {
    if (popup.children.empty()) return 0;
    // The property is read from the owner's top-level window, so a control inside an enabled
    // window gets the flat look too. Without an owner the menu is plain.
    if (!IsXPLookOn(owner ? owner->window() : nullptr)) {
        auto* menu = new QMenu(owner);
        FillPlain(*menu, popup, options, true);
        return Run(menu, globalPos, options.rightAlignToPoint, 0);
    }
    // setStyle does not take ownership; Run has deleted the menu and its sub-menus by the time
    // this pointer frees the style.
    const auto style = std::make_unique<CSkinMenuStyle>();  // outlives the menus that use it
    auto* menu = new CSkinMenu(owner);
    // Has to precede Build, which copies the current style to the sub-menus.
    menu->setStyle(style.get());
    menu->Build(popup, options, true);
    // The menu window sits one pixel above the requested point.
    return Run(menu, globalPos - QPoint(0, 1), options.rightAlignToPoint, CVEXMenu::kShadowBand);
}

// Turns a flat list of GBK items into the tree form used above, with UTF-8 text, and shows that.
int PopupSkinMenu(const std::vector<ChatMenuItem>& items, const QPoint& globalPos, QWidget* owner,
                  const SkinMenuOptions& options) {
    MenuItem popup;
    // A copy, so the caller's options stay unchanged while disabled items are added. Disabling
    // goes by command id: two items sharing one id are both greyed when either is disabled.
    SkinMenuOptions all = options;
    for (const auto& item : items) {
        MenuItem child;
        child.id = item.m_command;
        child.text = CQtSkinCanvas::FromGbk(item.m_text).toStdString();
        if (!item.m_enabled) all.disabled.insert(item.m_command);
        popup.children.push_back(std::move(child));
    }
    return PopupSkinMenu(popup, globalPos, owner, all);
}

}  // namespace zq
