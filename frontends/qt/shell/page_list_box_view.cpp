/*
 * Draws list rows through the shared CPageListBox code, so the Qt list supplies just the
 * rectangle, the text and the selection state.
 */
#include "frontends/qt/shell/page_list_box_view.h"

#include <QPainter>

#include "ui/shell/page_list_box.h"
#include "frontends/qt/shell/qt_skin_canvas.h"

namespace zq {

void CPageListBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const QRect r = option.rect;
    CQtSkinCanvas canvas(*painter);
    // The far edges are computed because QRect::right() is one less: left 0 and width 100 need
    // 100, not 99.
    CPageListBox::DrawItem(canvas, {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()},
                           CQtSkinCanvas::ToGbk(index.data(Qt::DisplayRole).toString()),
                           option.state & QStyle::State_Selected);
}

CPageListBoxView::CPageListBoxView(QWidget* parent) : QListWidget(parent) {
    // The view does not take ownership of a delegate; the parent does.
    setItemDelegate(new CPageListBoxDelegate(this));
    setFrameShape(QFrame::NoFrame);
}

}  // namespace zq
