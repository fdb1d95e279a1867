#pragma once
#include <QPoint>
#include <QTreeView>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/shell/friend_tree.h"
#include "ui/shell/friend_tree_painter.h"
#include "ui/shell/resource_catalog.h"
#include "ui/shell/skin_scroll_bar.h"
#include "ui/shell/tree_scroll_sync.h"

namespace zq {

class CMainDlg;
class CQtEventLoop;
class CSkinScrollBarView;
class CFriendTreeModel;

// The buddy list: a tree view whose rows are all drawn from the skin by CFriendTreePainter, with the
// skinned scroll bar (child id 101) over its right edge instead of the native one. It reads the groups,
// the expansion and the caret from CFriendTree and is told of every change through Refresh. Double
// clicks and the right-click menus go to the main window.
class CSkinnedFriendTree : public QTreeView, public IFriendTreeView, public IScrollTarget {
    Q_OBJECT
public:
    static constexpr int kBarId = 101;
    static constexpr int kMenuId = 133;

    explicit CSkinnedFriendTree(QWidget* parent = nullptr);
    ~CSkinnedFriendTree() override;

    void SetTree(CFriendTree* tree);
    void SetMainDlg(CMainDlg* mainDlg) { m_mainDlg = mainDlg; }
    CFriendTree* Tree() const { return m_tree; }

    // Takes the tree's changes over at the next turn of the event loop (or at the next paint or hit test);
    // Flush takes them over now.
    void Refresh() override;
    void Flush();
    // Copies the control's vertical scroll state into the skinned bar, shown only when there is
    // something to scroll.
    void SyncScrollBar();
    NativeScrollInfo ScrollInfo() const;
    CSkinScrollBarView* BarView() const { return m_barView; }

    // The row at a point of the viewport, with the rectangles the painter uses.
    std::optional<FriendTreeRow> RowAt(const QPoint& viewportPos);
    // The first row shown at the top.
    std::optional<FriendTreeItem> FirstVisibleItem();

    // How the pop-up menus are run (the skinned menu by default); returns the chosen command, 0 for none.
    using MenuRunner = std::function<int(const MenuItem& popup, const QPoint& globalPos)>;
    void SetMenuRunner(MenuRunner runner) { m_menuRunner = std::move(runner); }
    // The double-click and right-click notifications, as the main window reacts to them.
    void OnDoubleClick();
    void OnRightClick(const QPoint& globalPos);

    // The scroll messages of the skinned bar.
    void OnVScroll(int code, int pos) override;
    void InvalidateTarget() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    FriendTreeRow RowFor(const QModelIndex& index, const QRect& rowRect) const;
    QModelIndex IndexOf(const FriendTreeItem& item) const;
    void ApplyExpansion();
    void MoveCaret(int delta);
    void OnLeftPress(const QPoint& pos);

    CFriendTree* m_tree = nullptr;
    CMainDlg* m_mainDlg = nullptr;
    std::unique_ptr<CQtEventLoop> m_loop;  // the bar's auto-repeat timer
    CFriendTreeModel* m_model = nullptr;
    CSkinScrollBarView* m_barView = nullptr;
    MenuRunner m_menuRunner;
    bool m_inRefresh = false;
    bool m_dirty = false;
    bool m_flushQueued = false;
};

}  // namespace zq
