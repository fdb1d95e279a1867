#pragma once
#include <QTextEdit>

#include "ui/shell/skin_edit.h"

namespace zq {

// Text edit with the skin edit's rules: typing can be switched off, and the right button never
// opens the system's menu; its release is reported so the owner can show its own.
class CSkinEditView : public QTextEdit {
    Q_OBJECT
public:
    explicit CSkinEditView(QWidget* parent = nullptr);
    CSkinEdit& Edit() { return m_edit; }

signals:
    void RightButtonReleased();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CSkinEdit m_edit;
};

}  // namespace zq
