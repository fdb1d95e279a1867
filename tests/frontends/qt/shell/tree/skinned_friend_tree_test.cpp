#include "support/main_dlg_ports.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <memory>
#include <string>
#include <vector>

#include "platform/gbk_text.h"
#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/skin_scroll_bar_view.h"
#include "frontends/qt/shell/skinned_friend_tree.h"

namespace zq {
namespace {

constexpr int kRow = CFriendTreePainter::kRowHeight;

void Send(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint pos, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void Click(QWidget* w, Qt::MouseButton button, QPoint pos) {
    Send(w, QEvent::MouseButtonPress, button, pos, button);
    Send(w, QEvent::MouseButtonRelease, button, pos, Qt::NoButton);
}

QRgb BitmapPixel(int id, int x, int y) { return CQtSkinBitmaps::Bitmap(id).pixel(x, y) | 0xff000000u; }

// The tree tells the widget of every change, as the main window's wiring does.
class CForwardingView : public IFriendTreeView {
public:
    CSkinnedFriendTree* widget = nullptr;
    void Refresh() override {
        if (widget) widget->Refresh();
    }
};

struct Fixture {
    test::CManualEventLoop loop;
    CForwardingView forward;
    CFriendTree tree{loop, forward, [] { return 1000u; }};
    CSkinnedFriendTree widget;

    explicit Fixture(int width = 176, int height = 300) {
        forward.widget = &widget;
        widget.SetTree(&tree);
        widget.resize(width, height);
        widget.show();
        QApplication::processEvents();
    }
    CFriendInfo* AddFriend(int id, uint8_t online, int mark = 0, int face = 0, const std::string& name = "n") {
        auto r = std::make_unique<CFriendInfo>();
        r->m_userId = id, r->m_online = online, r->m_memberMark = mark, r->m_faceIndex = face;
        r->m_nickname = name;
        return tree.AddFriend(r).record;
    }
    CFriendInfo* AddEnemy(int id) {
        auto r = std::make_unique<CFriendInfo>();
        r->m_userId = id;
        r->m_nickname = "e";
        return tree.AddEnemy(r).record;
    }
    QImage Grab() { return widget.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QPoint RowPoint(int row, int x = 30) const { return QPoint(x, row * kRow + kRow / 2); }
};

TEST(SkinnedFriendTree, RowsAreDrawnFromTheSkin) {
    Fixture f;
    f.AddFriend(2, 0, 2, 7, "b");  // offline, blue mark: grey diamond, grey face
    f.AddFriend(1, 1, 1, 5, "a");  // online first
    f.tree.ExpandFriendGroup(CFriendTree::kExpand);
    const QImage shot = f.Grab();
    // Header glyph 200 (expanded, members) at (4, 0); the blacklist header at row 3 has 201.
    EXPECT_EQ(shot.pixel(4 + 7, 7), BitmapPixel(200, 7, 7));
    EXPECT_EQ(shot.pixel(4 + 7, 3 * kRow + 7), BitmapPixel(201, 7, 7));
    // Online friend, row 1: gold diamond at (6, top + 3), face 5 at (20, top).
    for (auto [dx, dy] : {std::pair{2, 5}, {5, 5}, {8, 3}}) {
        EXPECT_EQ(shot.pixel(6 + dx, kRow + 3 + dy), BitmapPixel(202, dx, dy));
        EXPECT_EQ(shot.pixel(20 + dx, kRow + dy), BitmapPixel(168, 5 * 16 + dx, dy));
        // Offline friend, row 2: the grey diamond and the greyed copy of face 7.
        EXPECT_EQ(shot.pixel(6 + dx, 2 * kRow + 3 + dy), BitmapPixel(203, dx, dy));
        EXPECT_EQ(shot.pixel(20 + dx, 2 * kRow + dy), BitmapPixel(168, (7 + 74) * 16 + dx, dy));
    }
    // Nothing selected: white behind the text; no native decoration anywhere else.
    EXPECT_EQ(shot.pixel(41, kRow), qRgb(255, 255, 255));
    EXPECT_EQ(shot.pixel(150, kRow + 8), qRgb(255, 255, 255));

    // A press selects: the text background turns RGB(255,197,155), only there.
    Click(f.widget.viewport(), Qt::LeftButton, f.RowPoint(1));
    ASSERT_TRUE(f.tree.SelectedItem());
    EXPECT_EQ(f.tree.GetSelectedInfo()->m_userId, 1);
    const QImage selected = f.Grab();
    EXPECT_EQ(selected.pixel(41, kRow), qRgb(255, 197, 155));
    EXPECT_EQ(selected.pixel(41, 2 * kRow), qRgb(255, 255, 255));
    EXPECT_EQ(selected.pixel(150, kRow + 8), qRgb(255, 255, 255));
    EXPECT_EQ(selected.pixel(18, kRow + 8), shot.pixel(18, kRow + 8));  // left of the face: untouched
}

TEST(SkinnedFriendTree, HeaderToggleKeepsTheScrollPosition) {
    Fixture f(176, 11 * kRow);
    for (int id = 1; id <= 20; ++id) f.AddFriend(id, 1);
    for (int id = 101; id <= 105; ++id) f.AddEnemy(id);
    f.tree.ExpandFriendGroup(CFriendTree::kExpand);
    QApplication::processEvents();  // the rows are laid out at the next turn of the loop
    QScrollBar* native = f.widget.verticalScrollBar();
    ASSERT_EQ(native->maximum(), 22 - 11);
    native->setValue(native->maximum());
    const auto first = f.widget.FirstVisibleItem();
    ASSERT_TRUE(first && first->m_record);
    // The blacklist header is the last row shown.
    const QPoint header = f.RowPoint(10, 30);
    auto row = f.widget.RowAt(header);
    ASSERT_TRUE(row && row->IsHeader() && row->item.m_group == FriendGroup::kEnemies);

    Click(f.widget.viewport(), Qt::LeftButton, header);
    EXPECT_TRUE(f.tree.IsExpanded(FriendGroup::kEnemies));
    EXPECT_EQ(native->value(), 11);
    EXPECT_EQ(f.widget.FirstVisibleItem(), first);
    // The bar follows: five more rows.
    EXPECT_EQ(f.widget.BarView()->Bar().Max(), 26);
    EXPECT_EQ(f.widget.BarView()->Bar().Pos(), 11);

    Click(f.widget.viewport(), Qt::LeftButton, header);
    EXPECT_FALSE(f.tree.IsExpanded(FriendGroup::kEnemies));
    EXPECT_EQ(native->value(), 11);
    EXPECT_EQ(f.widget.FirstVisibleItem(), first);

    // A presence change re-orders rows but does not move the view either.
    f.tree.SetFriendOnline(5, 0);
    f.tree.ApplyPendingOffline(5);
    QApplication::processEvents();
    EXPECT_EQ(native->value(), 11);
}

TEST(SkinnedFriendTree, HeaderPressOutsideTheHotRectangleOnlySelects) {
    Fixture f(600, 300);
    f.AddFriend(1, 1);
    const FriendTreeRow row = *f.widget.RowAt(f.RowPoint(0));
    const int hotRight = CFriendTreePainter::HeaderHotRect(row).right;
    ASSERT_LT(hotRight, 590);
    Click(f.widget.viewport(), Qt::LeftButton, f.RowPoint(0, hotRight + 5));
    EXPECT_EQ(f.tree.SelectedItem(), (FriendTreeItem{FriendGroup::kFriends, nullptr}));
    EXPECT_FALSE(f.tree.IsExpanded(FriendGroup::kFriends));
    Click(f.widget.viewport(), Qt::LeftButton, f.RowPoint(0, hotRight - 5));
    EXPECT_TRUE(f.tree.IsExpanded(FriendGroup::kFriends));
    // An empty group stays collapsed, with the down glyph.
    Click(f.widget.viewport(), Qt::LeftButton, f.RowPoint(2, 30));
    EXPECT_FALSE(f.tree.IsExpanded(FriendGroup::kEnemies));
    EXPECT_EQ(f.Grab().pixel(4 + 7, 2 * kRow + 7), BitmapPixel(201, 7, 7));
}

TEST(SkinnedFriendTree, BarShownOnlyWhenTheRowsDoNotFit) {
    Fixture f(176, 5 * kRow);
    CSkinScrollBarView* bar = f.widget.BarView();
    EXPECT_FALSE(bar->isVisible());  // two headers
    f.AddFriend(1, 1);
    f.AddFriend(2, 1);
    f.tree.ExpandFriendGroup(CFriendTree::kExpand);
    QApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());  // four rows in five
    f.AddFriend(3, 1);
    QApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());  // exactly five
    f.AddFriend(4, 1);
    QApplication::processEvents();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->geometry(), QRect(176 - 16, 0, 16, 5 * kRow));
    EXPECT_EQ(bar->Bar().Min(), 0);
    EXPECT_EQ(bar->Bar().Max(), 5);
    EXPECT_EQ(bar->Bar().Page(), 5);
    // Scrolling by the wheel and by the bar's own messages is copied back into the bar.
    QWheelEvent wheel(QPointF(30, 30), f.widget.viewport()->mapToGlobal(QPointF(30, 30)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.widget.viewport(), &wheel);
    EXPECT_EQ(f.widget.verticalScrollBar()->value(), 1);
    EXPECT_EQ(bar->Bar().Pos(), 1);
    f.widget.OnVScroll(IScrollTarget::kLineUp, 0);
    EXPECT_EQ(bar->Bar().Pos(), 0);
    f.widget.OnVScroll(IScrollTarget::kThumbTrack, 1);
    EXPECT_EQ(f.widget.verticalScrollBar()->value(), 1);
    // A taller control fits everything again: the bar goes.
    f.widget.resize(176, 10 * kRow);
    QApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
    f.tree.RemoveFriend(4);
    f.widget.resize(176, 5 * kRow);
    QApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
}

TEST(SkinnedFriendTree, KeysMoveTheCaretAndTheViewFollows) {
    Fixture f(176, 5 * kRow);
    for (int id = 1; id <= 8; ++id) f.AddFriend(id, 1);
    f.tree.ExpandFriendGroup(CFriendTree::kExpand);
    QApplication::processEvents();
    auto key = [&f](int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(&f.widget, &e);
    };
    key(Qt::Key_Down);  // nothing selected: the first row
    EXPECT_EQ(f.tree.SelectedItem(), (FriendTreeItem{FriendGroup::kFriends, nullptr}));
    key(Qt::Key_Down);
    EXPECT_EQ(f.tree.GetSelectedInfo(), f.tree.Friends().front().get());
    key(Qt::Key_End);  // the blacklist header, scrolled into view
    EXPECT_EQ(f.tree.SelectedItem(), (FriendTreeItem{FriendGroup::kEnemies, nullptr}));
    EXPECT_EQ(f.widget.verticalScrollBar()->value(), 10 - 5);
    EXPECT_EQ(f.widget.BarView()->Bar().Pos(), 5);
    key(Qt::Key_Home);
    EXPECT_EQ(f.widget.verticalScrollBar()->value(), 0);
}

// The main window's side: double clicks open chat windows, right clicks the two menus.
struct MainFixture {
    test::CMainDlgPorts ports;
    CMainDlg dlg{ports.Ports()};
    CSkinnedFriendTree widget;
    std::vector<std::string> menus;
    std::vector<std::vector<int>> menuItems;
    int answer = 0;

    MainFixture() {
        widget.SetTree(&dlg.Tree());
        widget.SetMainDlg(&dlg);
        widget.SetMenuRunner([this](const MenuItem& popup, const QPoint&) {
            menus.push_back(popup.text);
            std::vector<int> ids;
            for (const MenuItem& item : popup.children) ids.push_back(item.id);
            menuItems.push_back(ids);
            return answer;
        });
        auto r = std::make_unique<CFriendInfo>();
        r->m_userId = 7, r->m_online = 1, r->m_nickname = "f";
        dlg.Tree().AddFriend(r);
        r = std::make_unique<CFriendInfo>();
        r->m_userId = 8, r->m_nickname = "e";
        dlg.Tree().AddEnemy(r);
        dlg.Tree().ExpandFriendGroup(CFriendTree::kExpand);
        dlg.Tree().ExpandEnemyGroup(CFriendTree::kExpand);
        widget.Refresh();  // the main window's own tree view is a recording one here
        widget.resize(176, 300);
        widget.show();
        QApplication::processEvents();
    }
    // Rows: 0 friends header, 1 friend 7, 2 blacklist header, 3 entry 8, 4.. empty space.
    QPoint Row(int row) const { return QPoint(60, row * kRow + kRow / 2); }
};

TEST(SkinnedFriendTree, RightPressSelectsAndRightClickShowsTheRowsMenu) {
    MainFixture m;
    QWidget* vp = m.widget.viewport();
    Click(vp, Qt::RightButton, m.Row(1));
    EXPECT_EQ(m.dlg.Tree().GetSelectedInfo()->m_userId, 7);
    Click(vp, Qt::RightButton, m.Row(3));
    EXPECT_EQ(m.dlg.Tree().GetSelectedInfo()->m_userId, 8);
    ASSERT_EQ(m.menus, (std::vector<std::string>{"FRIEND_POPUP", "ENEMY_POPUP"}));
    EXPECT_EQ(m.menuItems[0], (std::vector<int>{32772, 32773, 32774, 32775}));
    EXPECT_EQ(m.menuItems[1], (std::vector<int>{32773, 32777, 32776}));
    // Group rows and empty space show nothing; empty space clears the selection.
    Click(vp, Qt::RightButton, m.Row(2));
    EXPECT_EQ(m.dlg.Tree().SelectedItem(), (FriendTreeItem{FriendGroup::kEnemies, nullptr}));
    Click(vp, Qt::RightButton, m.Row(8));
    EXPECT_FALSE(m.dlg.Tree().SelectedItem());
    EXPECT_EQ(m.menus.size(), 2u);
    // The chosen command goes to the main window.
    m.answer = 32772;
    Click(vp, Qt::RightButton, m.Row(1));
    EXPECT_EQ(m.dlg.ChatWindows().Count(), 1u);  // the history opens in the friend's chat window
}

TEST(SkinnedFriendTree, DoubleClickOpensTheFriendsChatWindowOnly) {
    MainFixture m;
    QWidget* vp = m.widget.viewport();
    auto doubleClick = [vp, &m](int row) {
        Click(vp, Qt::LeftButton, m.Row(row));
        Send(vp, QEvent::MouseButtonDblClick, Qt::LeftButton, m.Row(row), Qt::LeftButton);
        Send(vp, QEvent::MouseButtonRelease, Qt::LeftButton, m.Row(row), Qt::NoButton);
    };
    // Empty space while the friend is selected, a blacklist entry, a header (last: its press toggles it).
    Click(vp, Qt::LeftButton, m.Row(1));
    for (int row : {8, 3, 0}) doubleClick(row);
    EXPECT_EQ(m.dlg.ChatWindows().Count(), 0u);
    // The header's press collapsed the group once; the double click's second press did not toggle it back.
    EXPECT_FALSE(m.dlg.Tree().IsExpanded(FriendGroup::kFriends));
    m.dlg.Tree().ExpandFriendGroup(CFriendTree::kExpand);
    m.widget.Refresh();
    doubleClick(1);
    EXPECT_EQ(m.dlg.ChatWindows().Count(), 1u);
    EXPECT_NE(m.dlg.ChatWindows().Find(7), nullptr);
}

}  // namespace
}  // namespace zq
