#include "frontends/qt/shell/skin_edit_view.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace zq {

CSkinEditView::CSkinEditView(QWidget* parent) : QTextEdit(parent) {}

namespace {
// Shortcuts that change the text; they are typed characters (control characters) where the edit
// control comes from, so a locked edit drops them too.
bool ChangesText(QKeyEvent* event) {
    for (QKeySequence::StandardKey key :
         {QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Redo,
          QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord, QKeySequence::DeleteEndOfLine,
          QKeySequence::DeleteCompleteLine})
        if (event->matches(key)) return true;
    return false;
}
}  // namespace

void CSkinEditView::keyPressEvent(QKeyEvent* event) {
    // Characters (and the keys that edit like them) are dropped; shortcuts such as copy still work.
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    const bool editing = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete ||
                         event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool typing = editing || ChangesText(event) || (!shortcut && !event->text().isEmpty());
    if (typing && !m_edit.OnChar()) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void CSkinEditView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_edit.OnLButtonDown();
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTextEdit::mousePressEvent(event);
}

void CSkinEditView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        if (!m_edit.OnRButtonUp()) {
            event->accept();
            emit RightButtonReleased();
            return;
        }
    }
    QTextEdit::mouseReleaseEvent(event);
}

void CSkinEditView::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

}  // namespace zq
