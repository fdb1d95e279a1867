/*
 * Pops up real skinned menus and checks which command id comes back and which pixels get painted.
 * PopupSkinMenu blocks in a modal loop until its menu closes, so each test that opens a menu first
 * builds a CMenuScript, whose timer then fires inside that loop and feeds keys, clicks or probes
 * to the open menu. Probes copy geometry, texts or a grabbed image into locals of the test, which
 * are checked after the call has returned. The look comes from the owner window, where
 * EnableXPLook switches the flat drawing on or off. A result of 0 means that nothing was chosen.
 */
#include "frontends/qt/shell/skin_menu.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>

#include "platform/gbk_text.h"
#include "ui/shell/owner_menu.h"

namespace zq {
namespace {

using Step = std::function<void(QMenu*)>;

// Runs the steps on whichever pop-up menu is open, one per turn of the event loop, while PopupSkinMenu
// runs its modal loop; lives for the scope of one menu. Once that menu is gone the rest is dropped, and a
// menu still open a while after the last step is closed, so a failing script cannot hang the run.
class CMenuScript {
public:
    // Build the script before calling PopupSkinMenu: the zero timer cannot fire until that call
    // turns the event loop. At least one step is needed, because m_first is only set when a step
    // is about to run and the closing branch relies on it.
    explicit CMenuScript(std::vector<Step> steps) : m_steps(std::move(steps)) {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start(0);
    }

private:
    // One turn does one thing: stop, arm or carry out the final close, wait for a menu, or run a
    // step. The timer is single-shot, so a path that returns without restarting it ends the
    // script.
    void Tick() {
        // Before the first step m_first is still null and that is no reason to stop. Later, null
        // means the menu was deleted and invisible means it was closed by a choice or Escape.
        if (m_next > 0 && (!m_first || !m_first->isVisible())) return;
        if (m_next == m_steps.size()) {
            if (m_closing) {
                // Reached only if the first menu is still visible 3 seconds after the last step.
                // Closing it lets PopupSkinMenu return, so the test fails on its result.
                m_first->close();
            } else {
                m_closing = true;
                m_timer.start(3000);
            }
            return;
        }
        // Looked up anew for each step, so once a sub-menu has opened the following keys go to it
        // and not to the first menu.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            // The menu may not be up yet: look again every 10 ms, about 3 seconds in total. The
            // count is shared by the whole script and is not reset between steps.
            if (++m_waits < 300) m_timer.start(10);
            return;
        }
        // Stays on the outermost menu while steps run in a sub-menu, since its closing is what
        // ends the modal loop.
        if (!m_first) m_first = menu;
        // The index moves on before the call, and `menu` is not used after it, because a step may
        // destroy the owner and the menu with it.
        m_steps[m_next++](menu);
        m_timer.start(0);
    }

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    int m_waits = 0;
    bool m_closing = false;
    // A QPointer turns null when the menu is deleted, which the test at the top of Tick() depends
    // on.
    QPointer<QMenu> m_first;
    QTimer m_timer;
};

Step Key(Qt::Key key) {
    return [key](QMenu* m) { QTest::keyClick(m, key); };
}
Step Char(char c) {
    return [c](QMenu* m) { QTest::keyClick(m, c); };
}
// Rows count from 0 and separators count too: in KeyboardChoices row 2 is the separator and row 3
// is "E&xit".
Step Click(int row) {
    return [row](QMenu* m) {
        const QPoint at = m->actionGeometry(m->actions().value(row)).center();
        QTest::mouseMove(m, at);
        QTest::mouseClick(m, Qt::LeftButton, {}, at);
    };
}

MenuItem Command(int id, const char* text) {
    MenuItem item;
    item.id = id;
    item.text = text;
    return item;
}

// As the outermost item only its children become rows; nested in another item it is a row that
// opens a sub-menu.
MenuItem Popup(const char* text, std::vector<MenuItem> children) {
    MenuItem item;
    item.text = text;
    item.children = std::move(children);
    return item;
}

MenuItem SeparatorItem() {
    MenuItem item;
    item.separator = true;
    return item;
}

struct Owner {
    QWidget window;
    explicit Owner(bool flat = true) {
        window.resize(200, 200);
        window.show();
        EnableXPLook(&window, flat);
    }
};

// Sum of the three channel differences, from 0 for equal colours to 765 for black against white.
int Distance(QRgb p, SkinRgb c) { return std::abs(qRed(p) - c.r) + std::abs(qGreen(p) - c.g) + std::abs(qBlue(p) - c.b); }
SkinRgb ToSkin(QRgb p) { return {qRed(p), qGreen(p), qBlue(p)}; }

TEST(SkinMenu, KeyboardChoices) {
    const MenuItem menu = Popup("TEST", {Command(101, "&Open"), Command(102, "A&&B"), SeparatorItem(),
                                         Command(103, "E&xit"),
                                         Popup("&Status", {Command(104, "&Online"), Command(105, "O&ffline")}),
                                         Command(106, "&Gone")});
    SkinMenuOptions options;
    // Greyed by command id, not by row: 106 is "&Gone" in row 5.
    options.disabled = {106};
    struct Case { const char* name; std::vector<Step> steps; int expected; };
    // Where a step must have no effect, a later one proves the menu is still open: 'q' matches
    // nothing, then 'o' still runs 101. For the sub-menu, 's' opens "&Status" and 'f' then goes to
    // the new pop-up, giving 105.
    const std::vector<Case> cases = {
        {"mnemonic executes", {Char('x')}, 103},
        {"upper case", {Char('X')}, 103},
        {"first item, Down and Return", {Key(Qt::Key_Down), Key(Qt::Key_Return)}, 101},
        {"doubled && is no mark", {Char('b'), Key(Qt::Key_Escape)}, 0},
        {"no match keeps the menu open", {Char('q'), Char('o')}, 101},
        {"into the sub-menu", {Char('s'), Char('f')}, 105},
        {"greyed item is not run", {Char('g'), Key(Qt::Key_Escape)}, 0},
        {"escape", {Key(Qt::Key_Escape)}, 0},
        {"mouse on a row", {Click(3)}, 103},
        {"mouse on a greyed row", {Click(5), Key(Qt::Key_Escape)}, 0},
        {"mouse on a separator", {Click(2), Click(0)}, 101},
    };
    Owner owner;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMenuScript script(c.steps);
        EXPECT_EQ(PopupSkinMenu(menu, owner.window.mapToGlobal(QPoint(20, 20)), &owner.window, options), c.expected);
    }
}

TEST(SkinMenu, TrayMenuFromTheResourcesWithItsSubMenu) {
    const auto tray = FindMenu(136);
    ASSERT_TRUE(tray.has_value());
    ASSERT_FALSE(tray->empty());
    Owner owner;
    SkinMenuOptions options;
    options.defaultItem = 1;
    // The default item is given by its position here; FlatLookPixels leaves this off and names it
    // by id.
    options.defaultByPosition = true;
    options.rightAlignToPoint = true;
    QRect shown;
    QString subTitle;
    // The first step records the geometry before any key is sent. Right then opens the sub-menu
    // with its first item hot, so a single Down reaches the second, 32781.
    CMenuScript script({[&](QMenu* m) { shown = m->geometry(); }, Key(Qt::Key_Down), Key(Qt::Key_Down), Key(Qt::Key_Down),
            Key(Qt::Key_Down),  // the separator is passed over: "我的状态"
            [&](QMenu* m) { subTitle = m->activeAction() ? m->activeAction()->text() : QString(); },
            Key(Qt::Key_Right), Key(Qt::Key_Down), Key(Qt::Key_Return)});  // opened from the keyboard: first item hot
    EXPECT_EQ(PopupSkinMenu(tray->front(), QPoint(600, 300), &owner.window, options), 32781);
    EXPECT_EQ(subTitle, QString::fromUtf8("我的状态"));
    // Right-aligned to the point (the shadow band lies beyond), one pixel above it.
    EXPECT_EQ(shown.x() + shown.width() - CVEXMenu::kShadowBand, 600);
    EXPECT_EQ(shown.y(), 299);
}

TEST(SkinMenu, CommandListWithAGreyedItem) {
    // The texts go in as GBK and are compared below as Unicode, so the conversion is checked as
    // well.
    const std::vector<ChatMenuItem> items = {{32787, Utf8ToGbk("剪切"), false}, {32788, Utf8ToGbk("复制"), true}};
    Owner owner;
    QString firstText;
    // Starts as true so that the check below fails if the probe never ran.
    bool firstEnabled = true;
    CMenuScript script({[&](QMenu* m) {
                firstText = m->actions().value(0)->text();
                firstEnabled = m->actions().value(0)->isEnabled();
            },
            Key(Qt::Key_Down), Key(Qt::Key_Return),  // hot but greyed: nothing happens
            Key(Qt::Key_Down), Key(Qt::Key_Return)});
    EXPECT_EQ(PopupSkinMenu(items, QPoint(100, 100), &owner.window), 32788);
    EXPECT_EQ(firstText, QString::fromUtf8("剪切"));
    EXPECT_FALSE(firstEnabled);
}

// The menu of the pixel checks, grabbed with its first item hot.
struct Grabbed {
    QImage image;
    std::vector<QRect> items;
    // Stays -1 until the menu has returned; a run ended by Escape leaves 0.
    int chosen = -1;

    // Runs the whole menu inside the constructor. Image and row rectangles are copied in one step
    // while the menu is open, so they belong together and outlive it. Rows 0 and 1 share the text
    // "Same", which makes their ink comparable.
    Grabbed(QWidget* owner, const SkinMenuOptions& options) {
        const MenuItem menu = Popup("TEST", {Command(1, "Same"), Command(2, "Same"), Command(3, "Check"),
                                             Command(4, "Grey"), SeparatorItem(), Command(5, "End")});
        CMenuScript script({Key(Qt::Key_Down),
                [this](QMenu* m) {
                    image = m->grab().toImage().convertToFormat(QImage::Format_RGB32);
                    for (QAction* a : m->actions()) items.push_back(m->actionGeometry(a));
                },
                Key(Qt::Key_Escape)});
        chosen = PopupSkinMenu(menu, QPoint(50, 50), owner, options);
    }

    // Pixels of a row's label area that differ clearly from its background.
    int Ink(int row, SkinRgb background) const {
        const QRect& r = items[row];
        // The insets at top, bottom and right keep the frame of a hot row out of the count.
        int n = 0;
        for (int y = r.top() + 2; y < r.bottom() - 1; ++y)
            for (int x = r.left() + CVEXMenu::kIconColumn + 1; x < r.right() - 4; ++x)
                if (Distance(image.pixel(x, y), background) > 60) ++n;
        return n;
    }
    // The darkest pixel of a row's label area.
    SkinRgb Darkest(int row) const {
        const QRect& r = items[row];
        // Starts from white, so any darker pixel replaces it; among equally dark ones the first
        // found stays.
        QRgb best = qRgb(255, 255, 255);
        for (int y = r.top() + 1; y < r.bottom(); ++y)
            for (int x = r.left() + CVEXMenu::kIconColumn + 1; x < r.right() - 4; ++x) {
                const QRgb p = image.pixel(x, y);
                if (qRed(p) + qGreen(p) + qBlue(p) < qRed(best) + qGreen(best) + qBlue(best)) best = p;
            }
        return ToSkin(best);
    }
    // Counts exact matches only, so blended edge pixels of a glyph are left out.
    int ExactInColumn(int row, SkinRgb colour) const {
        const QRect& r = items[row];
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x < r.left() + CVEXMenu::kIconColumn; ++x)
                if (ToSkin(image.pixel(x, y)) == colour) ++n;
        return n;
    }
};

TEST(SkinMenu, FlatLookPixels) {
    Owner owner;
    SkinMenuOptions options;
    // These options go by id, and ids start at 1: id 1 is row 0, the checked id 3 is row 2 and the
    // greyed id 4 is row 3.
    options.defaultItem = 1;
    options.checked = {3};
    options.disabled = {4};
    const Grabbed g(&owner.window, options);
    EXPECT_EQ(g.chosen, 0);
    ASSERT_FALSE(g.image.isNull());
    ASSERT_EQ(g.items.size(), 6u);

    const OwnerMenuColours colours;
    const SkinRgb inner = CVEXMenu::HlsTransform(colours.buttonFace, 75, 0);
    EXPECT_EQ(ToSkin(g.image.pixel(0, 0)), colours.darkShadow);
    EXPECT_EQ(ToSkin(g.image.pixel(1, 1)), inner);
    EXPECT_EQ(ToSkin(g.image.pixel(2, 2)), inner);
    EXPECT_EQ(g.items[0].topLeft(), QPoint(CVEXMenu::kBorder, CVEXMenu::kBorder));
    // Every row as wide as the others.
    for (const QRect& r : g.items) EXPECT_EQ(r.width(), g.items[0].width());
    EXPECT_EQ(g.image.width(), g.items[0].width() + 2 * CVEXMenu::kBorder + CVEXMenu::kShadowBand);

    // The hot item: orange frame, the lightened fill inside.
    const QRect& hot = g.items[0];
    EXPECT_EQ(ToSkin(g.image.pixel(hot.left(), hot.center().y())), CVEXMenu::kSelectFrame);
    EXPECT_EQ(ToSkin(g.image.pixel(hot.right(), hot.top())), CVEXMenu::kSelectFrame);
    EXPECT_EQ(ToSkin(g.image.pixel(hot.right() - 2, hot.top() + 2)), CVEXMenu::SelectionFill());
    // The other items on the light background, the item text in its dark red.
    const QRect& plain = g.items[1];
    // Sampled close to the right edge, beyond the short label, so that background and not text is
    // hit.
    EXPECT_EQ(ToSkin(g.image.pixel(plain.right() - 2, plain.center().y())), CVEXMenu::kItemBack);
    EXPECT_EQ(ToSkin(g.image.pixel(plain.left(), plain.center().y())) == CVEXMenu::kSelectFrame, false);
    // A tolerance rather than equality, since smoothed glyph edges may leave no pixel in the pure
    // text colour.
    EXPECT_LT(Distance(qRgb(g.Darkest(1).r, g.Darkest(1).g, g.Darkest(1).b), CVEXMenu::kText), 40);
    const SkinRgb grey = g.Darkest(3);
    EXPECT_LT(Distance(qRgb(grey.r, grey.g, grey.b), CVEXMenu::kGreyText), 40);
    // The default item in bold: the same text with more ink.
    EXPECT_GT(g.Ink(0, CVEXMenu::SelectionFill()), g.Ink(1, CVEXMenu::kItemBack) * 11 / 10);
    // The check mark in the icon column of its item only.
    EXPECT_GT(g.ExactInColumn(2, CVEXMenu::kText), 10);
    EXPECT_EQ(g.ExactInColumn(1, CVEXMenu::kText), 0);
    // The separator line between "Grey" and "End".
    const QRect& sep = g.items[4];
    bool line = false;
    // Walks down the middle of the separator row, so the test does not fix the height at which the
    // line is drawn.
    for (int y = sep.top(); y <= sep.bottom(); ++y)
        line = line || ToSkin(g.image.pixel(sep.center().x(), y)) == CVEXMenu::SeparatorColour();
    EXPECT_TRUE(line);
}

TEST(SkinMenu, SoftShadowOverTheScreenBelow) {
    Owner owner;
    owner.window.setGeometry(0, 0, 400, 400);
    QPalette palette = owner.window.palette();
    palette.setColor(QPalette::Window, QColor(200, 100, 40));
    owner.window.setPalette(palette);
    // Without this the child-free window need not paint the palette colour that the shadow is
    // computed from.
    owner.window.setAutoFillBackground(true);
    // The colour has to be on the screen before the menu opens, hence the wait, the repaint and
    // the extra turn of events.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner.window));
    owner.window.repaint();
    QCoreApplication::processEvents();
    QImage image;
    CMenuScript script({[&](QMenu* m) { image = m->grab().toImage().convertToFormat(QImage::Format_RGB32); },
            Key(Qt::Key_Escape)});
    PopupSkinMenu(Popup("TEST", {Command(1, "Open"), Command(2, "Close")}), QPoint(50, 50), &owner.window);
    ASSERT_FALSE(image.isNull());
    // Size of the menu body alone; the grabbed image also holds the band to the right and below.
    const int w = image.width() - CVEXMenu::kShadowBand, h = image.height() - CVEXMenu::kShadowBand;
    const SkinRgb below{200, 100, 40};
    struct Case { int x, y; SkinRgb expected; };
    // The shade index falls by one per pixel away from the body: column w has 3, row h + 1 has 2
    // and column w + 3 has 0.
    const Case cases[] = {
        {w + 3, h / 2, CVEXMenu::ShadowPixel(below, 0)},  // outer edge of the band: lightest
        {w, h / 2, CVEXMenu::ShadowPixel(below, 3)},      // next to the menu: darkest
        {w / 2, h + 1, CVEXMenu::ShadowPixel(below, 2)},
        {w + 2, 1, below},                                // above the band's start the screen shows as it is
        {1, h + 2, below},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(ToSkin(image.pixel(c.x, c.y)), c.expected);
    }
}

TEST(SkinMenu, OwnerDestroyedWhileItsMenuIsOpen) {
    for (bool flat : {true, false}) {
        SCOPED_TRACE(flat);
        auto* owner = new QWidget;
        owner->show();
        EnableXPLook(owner, flat);
        QPointer<QWidget> alive(owner);
        // Deletes the owner from inside the modal loop. PopupSkinMenu must still return, with 0,
        // in both looks.
        CMenuScript script({Key(Qt::Key_Down), [owner](QMenu*) { delete owner; }});
        EXPECT_EQ(PopupSkinMenu(Popup("TEST", {Command(1, "Open")}), QPoint(30, 30), owner), 0);
        EXPECT_TRUE(alive.isNull());
    }
    // Nothing to show: no menu at all.
    Owner owner;
    // No script is running here, so the call has to return by itself without entering a modal
    // loop.
    EXPECT_EQ(PopupSkinMenu(Popup("EMPTY", {}), QPoint(30, 30), &owner.window), 0);
}

TEST(SkinMenu, WindowWithoutThePropertyGetsTheSystemLook) {
    Owner flat;
    EXPECT_TRUE(IsXPLookOn(&flat.window));
    EnableXPLook(&flat.window, false);
    EXPECT_FALSE(IsXPLookOn(&flat.window));

    Owner plainOwner(false);
    // Same menu and much the same sample points as in FlatLookPixels, but here each colour must
    // differ from the flat one.
    const Grabbed g(&plainOwner.window, {});
    ASSERT_EQ(g.items.size(), 6u);
    const QRect& r = g.items[1];
    EXPECT_NE(ToSkin(g.image.pixel(r.right() - 2, r.center().y())), CVEXMenu::kItemBack);
    EXPECT_NE(ToSkin(g.image.pixel(g.items[0].left(), g.items[0].center().y())), CVEXMenu::kSelectFrame);
    EXPECT_NE(ToSkin(g.image.pixel(0, 0)), OwnerMenuColours{}.darkShadow);
}

}  // namespace
}  // namespace zq
