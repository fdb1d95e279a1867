/*
 * Builds a temporary QMenu tree from a menu description, runs it modally and returns the command
 * picked. The recursive builder keeps each command id in its action's data, and the popup reads it
 * back from the action that exec returns.
 */
#include "ui/shell/qt/skin_menu.h"

#include <QAction>
#include <QMenu>
#include <QString>

namespace zq {

namespace {

void Fill(QMenu& menu, const MenuItem& popup, const SkinMenuOptions& options, int& position, bool top) {
    for (const auto& item : popup.children) {
        // Separators and sub-menus take a position too: in "A, separator, B" B is 2, so a default
        // of 2 by position bolds B.
        const int here = position++;
        if (item.separator) {
            menu.addSeparator();
        } else if (!item.children.empty()) {
            QMenu* sub = menu.addMenu(QString::fromStdString(item.text));
            int subPosition = 0;
            Fill(*sub, item, options, subPosition, false);
        } else {
            QAction* action = menu.addAction(QString::fromStdString(item.text));
            action->setData(item.id);
            action->setEnabled(options.disabled.count(item.id) == 0);
            if (options.checked.count(item.id)) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            const bool isDefault = options.defaultByPosition ? top && here == options.defaultItem
                                                             : item.id == options.defaultItem;
            // A negative defaultItem means no default, even for an item whose own id is negative.
            if (isDefault && options.defaultItem >= 0) {
                QFont f = action->font();
                f.setBold(true);
                action->setFont(f);
            }
        }
    }
}

}  // namespace

int PopupSkinMenu(const MenuItem& popup, const QPoint& globalPos, QWidget* owner, const SkinMenuOptions& options) {
    QMenu menu(owner);
    int position = 0;
    Fill(menu, popup, options, position, true);
    QPoint at = globalPos;
    if (options.rightAlignToPoint) at.rx() -= menu.sizeHint().width();
    QAction* chosen = menu.exec(at);
    // Closing the menu without a choice gives a null action and so 0; a command with id 0 would
    // look the same to the caller.
    return chosen ? chosen->data().toInt() : 0;
}

}  // namespace zq
