#pragma once
#include <QListWidget>
#include <QStyledItemDelegate>

namespace zq {

// Draws the rows of a CPageListBox.
class CPageListBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The owner-drawn page list box.
class CPageListBoxView : public QListWidget {
    Q_OBJECT
public:
    explicit CPageListBoxView(QWidget* parent = nullptr);
};

}  // namespace zq
