/*
 * Shows the friend and enemy groups in a QTreeView whose rows, caret and expansion come from
 * CFriendTree. Refresh marks the view dirty and queues Flush, which copies the record order into
 * the model, applies the expansion and updates the skinned bar. Painting and row lookups call
 * Flush first, because the model holds raw record pointers that must match the tree. Presses and
 * keys move the caret through SelectItem, while double clicks and menu commands go on to the main
 * window. The hidden native scroll bar remains the source of the scroll state, and the skinned bar
 * mirrors and drives it.
 */
#include "frontends/qt/shell/skinned_friend_tree.h"

#include "client/main_dlg.h"
#include "frontends/qt/shell/scroll_area_target.h"

#include <QAbstractItemModel>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <array>

#include "frontends/qt/shell/qt_event_loop.h"
#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/skin_menu.h"
#include "frontends/qt/shell/skin_scroll_bar_view.h"
#include "ui/shell/skin_font.h"

namespace zq {

namespace {

// The control's font (the main window's 9-point "宋体").
class CQtTreeMetrics : public IFriendTreeMetrics {
public:
    CQtTreeMetrics() : m_metrics(CQtSkinCanvas::FontFor(CSkinFont())) {}
    int TextWidth(const std::string& gbk) const override {
        return m_metrics.horizontalAdvance(CQtSkinCanvas::FromGbk(gbk));
    }
    int LineHeight() const override { return m_metrics.height(); }

private:
    QFontMetrics m_metrics;
};

// Built on first use rather than at program start, since QFontMetrics needs the application object
// to exist. The one instance is shared by every tree.
const CQtTreeMetrics& Metrics() {
    static const CQtTreeMetrics metrics;
    return metrics;
}

constexpr quintptr kHeaderId = 0;  // internal id of the two root rows; members carry group + 1

// This and RowGroup must stay inverses. The same number is the header's row and the group's place
// in the snapshot, where Flush puts friends at 0 and enemies at 1.
int GroupRow(FriendGroup group) { return group == FriendGroup::kFriends ? 0 : 1; }
FriendGroup RowGroup(int row) { return row == 0 ? FriendGroup::kFriends : FriendGroup::kEnemies; }

}  // namespace

// The two groups as the view shows them: a snapshot of the record order taken at every Refresh, so a
// row is found without walking the tree's lists.
class CFriendTreeModel : public QAbstractItemModel {
public:
    using Snapshot = std::array<std::vector<const CFriendInfo*>, 2>;

    bool Attached() const { return m_attached; }
    const Snapshot& Rows() const { return m_rows; }
    // A reset invalidates every QModelIndex taken earlier and makes the view forget which headers
    // were open, so the caller has to apply the expansion again.
    void Reset(bool attached, Snapshot rows) {
        beginResetModel();
        m_attached = attached;
        m_rows = std::move(rows);
        endResetModel();
    }

    // Expects a valid index made from the current snapshot; the row is not range-checked. For
    // example, internal id 2 with row 3 gives group 1 and so the fourth enemy, while id 0 gives a
    // header with a null record.
    FriendTreeItem ItemOf(const QModelIndex& index) const {
        if (index.internalId() == kHeaderId) return {RowGroup(index.row()), nullptr};
        const int group = int(index.internalId() - 1);
        return {RowGroup(group), m_rows[group][size_t(index.row())]};
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
        if (column != 0 || row < 0) return {};
        if (!parent.isValid()) return row < RootCount() ? createIndex(row, 0, kHeaderId) : QModelIndex();
        if (parent.internalId() != kHeaderId) return {};
        if (row >= int(m_rows[size_t(parent.row())].size())) return {};
        // Storing the parent's row in the id lets parent() rebuild the header without a search: a
        // friend carries 1 and an enemy 2, and subtracting 1 gives header row 0 or 1.
        return createIndex(row, 0, quintptr(parent.row() + 1));
    }
    QModelIndex parent(const QModelIndex& child) const override {
        if (!child.isValid() || child.internalId() == kHeaderId) return {};
        return createIndex(int(child.internalId() - 1), 0, kHeaderId);
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        if (!parent.isValid()) return RootCount();
        if (parent.internalId() != kHeaderId || parent.column() != 0) return 0;
        return int(m_rows[size_t(parent.row())].size());
    }
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        if (role == Qt::SizeHintRole) return QSize(1, CFriendTreePainter::kRowHeight);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // Rows are enabled but not selectable; the caret belongs to CFriendTree, and Qt's own
        // selection stays out of it.
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

private:
    int RootCount() const { return m_attached ? 2 : 0; }

    // Separates having no tree, which shows no rows, from a tree with two empty groups, which
    // still shows both headers.
    bool m_attached = false;
    Snapshot m_rows;
};

CSkinnedFriendTree::CSkinnedFriendTree(QWidget* parent)
    : QTreeView(parent), m_loop(std::make_unique<CQtEventLoop>()), m_model(new CFriendTreeModel) {
    m_model->setParent(this);
    setModel(m_model);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(CFriendTreePainter::kIndent);
    // CFriendTree decides what is open and ApplyExpansion copies it in. If the view toggled
    // headers by itself, the two would disagree until the next Flush.
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setAnimated(false);
    setAutoScroll(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Scrolling by item makes the native bar count rows instead of pixels; the page keys rely on
    // this when they pass pageStep to MoveCaret.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // No border and no native bars: the whole window is client area, the skinned bar lies over it.
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setFocusPolicy(Qt::StrongFocus);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    setPalette(p);

    m_barView = new CSkinScrollBarView(*m_loop, this);
    m_barView->setProperty("controlId", kBarId);
    m_barView->Bar().Create(1, this);
    m_barView->hide();
    // The bar follows every change of the native state (insertions, removals, scrolling).
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { SyncScrollBar(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { SyncScrollBar(); });

    m_menuRunner = [this](const MenuItem& popup, const QPoint& globalPos) {
        return PopupSkinMenu(popup, globalPos, this);
    };
}

CSkinnedFriendTree::~CSkinnedFriendTree() {
    // The bar's timer lives in m_loop: the bar goes first.
    delete m_barView;
    m_barView = nullptr;
}

void CSkinnedFriendTree::SetTree(CFriendTree* tree) {
    m_tree = tree;
    // Emptied at once because the snapshot points at the previous tree's records. Flush then fills
    // the model from the new tree, or leaves it without rows when `tree` is null.
    m_model->Reset(false, {});
    m_dirty = true;
    Flush();
}

void CSkinnedFriendTree::Refresh() {
    // A burst of changes (a presence storm, a list arriving) is taken over once, at the next turn of the
    // event loop, or earlier when a row is painted or looked for.
    m_dirty = true;
    // Kept apart from m_dirty because a paint may flush early while the queued call is still
    // pending; that call then finds nothing dirty and returns. With `this` as the context object,
    // Qt drops the call if the view is destroyed first.
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_flushQueued = false;
                Flush();
            },
            Qt::QueuedConnection);
    }
    viewport()->update();
}

void CSkinnedFriendTree::Flush() {
    if (!m_dirty || m_inRefresh) return;
    m_dirty = false;
    // Keeps a nested Flush, reached through the reset or the expansion, from starting a second
    // update. As m_dirty was cleared before the copy, a Refresh arriving meanwhile sets it again
    // and is handled by a later Flush.
    m_inRefresh = true;
    CFriendTreeModel::Snapshot rows;
    if (m_tree) {
        for (const auto& r : m_tree->Friends()) rows[0].push_back(r.get());
        for (const auto& r : m_tree->Enemies()) rows[1].push_back(r.get());
    }
    const bool attached = m_tree != nullptr;
    // The comparison is by record pointer and order. A record whose contents changed in place
    // causes just a repaint, so the model is not reset and its indexes stay valid.
    if (attached != m_model->Attached() || rows != m_model->Rows()) {
        // The rows changed; the view lays them out when next asked and keeps the row at the top.
        m_model->Reset(attached, std::move(rows));
        ApplyExpansion();
    } else {
        ApplyExpansion();
    }
    viewport()->update();
    m_inRefresh = false;
    SyncScrollBar();
}

void CSkinnedFriendTree::ApplyExpansion() {
    if (!m_tree || !m_model->Attached()) return;
    for (FriendGroup group : {FriendGroup::kFriends, FriendGroup::kEnemies}) {
        const QModelIndex index = m_model->index(GroupRow(group), 0);
        const bool expanded = m_tree->IsExpanded(group);
        if (isExpanded(index) != expanded) setExpanded(index, expanded);
    }
}

NativeScrollInfo CSkinnedFriendTree::ScrollInfo() const {
    const QScrollBar* native = verticalScrollBar();
    NativeScrollInfo info;
    info.available = true;
    info.min = native->minimum();
    info.page = native->pageStep();
    // The platform's range covers every row; the position runs to max - page + 1.
    info.max = native->maximum() + info.page - 1;
    info.pos = native->value();
    return info;
}

void CSkinnedFriendTree::SyncScrollBar() {
    if (!m_barView) return;
    // A false result ends here, before the bar is placed or shown. Otherwise raise() is needed
    // because the viewport is a sibling widget covering the same area.
    if (!CTreeScrollSync::Sync(ScrollInfo(), m_barView->Bar())) return;
    const SkinRect r = CTreeScrollSync::BarRect({0, 0, width(), height()});
    m_barView->setGeometry(r.left, r.top, r.Width(), r.Height());
    m_barView->raise();
    m_barView->Bar().ShowBar(true);
}

FriendTreeRow CSkinnedFriendTree::RowFor(const QModelIndex& index, const QRect& rowRect) const {
    FriendTreeRow row;
    row.item = m_model->ItemOf(index);
    const int level = row.IsHeader() ? 0 : 1;
    row.textRect = CFriendTreePainter::TextRectFor(level, rowRect.top(), rowRect.height(), Metrics());
    // Only the vertical extent of rowRect is used: an indented member still gets an item rectangle
    // from 0 to the full viewport width. The last value is a bottom edge, so top 40 and height 20
    // give 60.
    row.itemRect = {0, rowRect.top(), viewport()->width(), rowRect.top() + rowRect.height()};
    return row;
}

// Flushing before indexAt keeps a removed record from being returned. A result also proves that
// m_tree is set, which OnLeftPress depends on, and nullopt means empty space or no tree.
std::optional<FriendTreeRow> CSkinnedFriendTree::RowAt(const QPoint& pos) {
    Flush();
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || !m_tree) return std::nullopt;
    return RowFor(index, visualRect(index));
}

std::optional<FriendTreeItem> CSkinnedFriendTree::FirstVisibleItem() {
    Flush();
    const QModelIndex index = indexAt(QPoint(0, 0));
    if (!index.isValid() || !m_tree) return std::nullopt;
    return m_model->ItemOf(index);
}

// A null record stands for the group's header. A record absent from the snapshot gives an invalid
// index, so callers have to test the result or merely compare it.
QModelIndex CSkinnedFriendTree::IndexOf(const FriendTreeItem& item) const {
    const int group = GroupRow(item.m_group);
    const QModelIndex header = m_model->index(group, 0);
    if (!item.m_record) return header;
    const auto& rows = m_model->Rows()[size_t(group)];
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == item.m_record) return m_model->index(int(i), 0, header);
    return {};
}

void CSkinnedFriendTree::paintEvent(QPaintEvent* event) {
    // The rows painted are the tree's rows now: a record removed since the last change is gone.
    Flush();
    QTreeView::paintEvent(event);
}

// The base version is not called, so Qt draws no text or highlight of its own. The caret is read
// from the tree at paint time, which is why moving it needs a repaint but no model change.
void CSkinnedFriendTree::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    if (!m_tree) return;
    const FriendTreeRow row = RowFor(index, option.rect);
    CQtSkinCanvas canvas(*painter);
    const auto selected = m_tree->SelectedItem();
    CFriendTreePainter::DrawRow(canvas, Metrics(), *m_tree, row, selected && *selected == row.item);
}

void CSkinnedFriendTree::OnLeftPress(const QPoint& pos) {
    const std::optional<FriendTreeRow> row = RowAt(pos);
    if (!row) return;
    m_tree->SelectItem(row->item);
    setFocus(Qt::MouseFocusReason);
    if (!row->IsHeader()) return;
    viewport()->update();
    if (!CFriendTreePainter::InHeaderHotRect(*row, pos.x(), pos.y())) return;
    // Taken before the toggle changes the rows, and kept as an item instead of a QModelIndex,
    // which a model reset would invalidate.
    const std::optional<FriendTreeItem> first = FirstVisibleItem();
    if (row->item.m_group == FriendGroup::kFriends)
        m_tree->ExpandFriendGroup(CFriendTree::kToggle);
    else
        m_tree->ExpandEnemyGroup(CFriendTree::kToggle);
    // Refresh merely queues its work, so pending changes are applied here before IndexOf and
    // scrollTo use the rows.
    Flush();
    // The row that was at the top stays in view: the list does not jump.
    if (first) {
        const QModelIndex index = IndexOf(*first);
        if (index.isValid()) scrollTo(index, QAbstractItemView::EnsureVisible);
    }
    SyncScrollBar();
}

void CSkinnedFriendTree::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (!m_tree) return QTreeView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        OnLeftPress(pos);
    } else if (event->button() == Qt::RightButton) {
        // The right-click menu applies to the row under the cursor; empty space clears the caret.
        const std::optional<FriendTreeRow> row = RowAt(pos);
        // Selecting on the press matters because OnRightClick, run on the release, takes its
        // target from the caret and not from the cursor position.
        m_tree->SelectItem(row ? std::optional<FriendTreeItem>(row->item) : std::nullopt);
        setFocus(Qt::MouseFocusReason);
    }
    event->accept();
}

void CSkinnedFriendTree::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // A release outside the control opens no menu, so dragging off before letting go cancels it.
    if (event->button() == Qt::RightButton && rect().contains(event->position().toPoint()))
        OnRightClick(event->globalPosition().toPoint());
}

void CSkinnedFriendTree::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    // Only on a row: a double click on empty space would otherwise open the chat of whoever was
    // selected before, as a press there selects nothing.
    if (event->button() == Qt::LeftButton && RowAt(event->position().toPoint())) OnDoubleClick();
}

void CSkinnedFriendTree::mouseMoveEvent(QMouseEvent* event) {
    // No drag selection, no rubber band: the caret moves only by presses and keys.
    event->accept();
}

void CSkinnedFriendTree::OnDoubleClick() {
    // The main window opens the selected friend's chat window; headers and blacklist entries open nothing.
    if (m_mainDlg) m_mainDlg->OnTreeDoubleClick();
}

void CSkinnedFriendTree::OnRightClick(const QPoint& globalPos) {
    if (!m_tree) return;
    const std::optional<FriendTreeItem> selected = m_tree->SelectedItem();
    // Headers have no record and therefore no menu, and neither does an empty selection.
    if (!selected || !selected->m_record) return;
    const char* name = selected->m_group == FriendGroup::kFriends ? "FRIEND_POPUP" : "ENEMY_POPUP";
    const std::optional<std::vector<MenuItem>> menu = FindMenu(kMenuId);
    if (!menu) return;
    for (const MenuItem& popup : *menu) {
        if (popup.text != name) continue;
        const int command = m_menuRunner ? m_menuRunner(popup, globalPos) : 0;
        if (command != 0 && m_mainDlg) m_mainDlg->OnCommand(command);
        return;
    }
}

// Moves within the rows currently shown, so members of a collapsed group are skipped. With two
// open groups of two friends and one enemy there are five rows; from row 1, a delta of 10 is
// clamped to row 4. Without a caret, or with one hidden in a collapsed group, any delta goes to
// row 0. The caller must have checked m_tree.
void CSkinnedFriendTree::MoveCaret(int delta) {
    Flush();
    std::vector<QModelIndex> rows;
    for (QModelIndex i = m_model->index(0, 0); i.isValid(); i = indexBelow(i)) rows.push_back(i);
    if (rows.empty()) return;
    int at = -1;
    if (const auto selected = m_tree->SelectedItem()) {
        const QModelIndex current = IndexOf(*selected);
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == current) at = int(i);
    }
    int next = at < 0 ? 0 : at + delta;
    next = std::clamp(next, 0, int(rows.size()) - 1);
    // A Refresh triggered by this call just queues a Flush, so the indexes gathered above still
    // fit the model when scrollTo runs.
    m_tree->SelectItem(m_model->ItemOf(rows[size_t(next)]));
    scrollTo(rows[size_t(next)], QAbstractItemView::EnsureVisible);
}

void CSkinnedFriendTree::keyPressEvent(QKeyEvent* event) {
    if (!m_tree) return QTreeView::keyPressEvent(event);
    // At least 1, so the page keys still move the caret when the page step is 0.
    const int page = std::max(1, verticalScrollBar()->pageStep());
    switch (event->key()) {
        case Qt::Key_Up: MoveCaret(-1); break;
        case Qt::Key_Down: MoveCaret(1); break;
        case Qt::Key_PageUp: MoveCaret(-page); break;
        case Qt::Key_PageDown: MoveCaret(page); break;
        // A delta of 1048576 either way overshoots any shorter list, and the clamp in MoveCaret
        // stops it at the first or last row.
        case Qt::Key_Home: MoveCaret(-(1 << 20)); break;
        case Qt::Key_End: MoveCaret(1 << 20); break;
        case Qt::Key_Return:
        case Qt::Key_Enter: OnDoubleClick(); break;
        default: return QTreeView::keyPressEvent(event);
    }
    event->accept();
    SyncScrollBar();
}

void CSkinnedFriendTree::wheelEvent(QWheelEvent* event) {
    QTreeView::wheelEvent(event);
    SyncScrollBar();
}

void CSkinnedFriendTree::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    SyncScrollBar();
}

void CSkinnedFriendTree::OnVScroll(int code, int pos) {
    // The skinned bar's codes move the native bar, whose valueChanged signal copies the result
    // back. The explicit sync covers codes that leave the value as it was, for which Qt sends no
    // signal.
    ApplyScrollCode(*verticalScrollBar(), code, pos);
    SyncScrollBar();
}

void CSkinnedFriendTree::InvalidateTarget() { viewport()->update(); }

}  // namespace zq
