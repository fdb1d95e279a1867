#pragma once
#include <QPointer>
#include <QWidget>

#include "core/ports/dialog_port.h"

namespace zq {

// The core's modal dialogs on the skinned toolkit: the first-exit choice "退出确认".
class CQtDialogPort : public IDialogPort {
public:
    CQtDialogPort() = default;
    // The window the dialogs belong to (none: they are top-level).
    void SetParent(QWidget* parent) { m_parent = parent; }

    bool RunExitChoice(int& choice) override;

private:
    QPointer<QWidget> m_parent;
};

}  // namespace zq
