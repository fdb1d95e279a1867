#pragma once
#include <memory>

#include "ui/shell/profile_dlg.h"

namespace zq {

// One modal CProfileDlg with the view it runs on, made together by the front end (the view routes its
// events to this dialog). Lives on the stack of the profile answer's handler.
class CProfileWindow {
public:
    CProfileWindow(std::unique_ptr<IProfileView> view, IShellPort& shell)
        : m_view(std::move(view)), m_dlg(*m_view, shell) {}

    CProfileDlg& Dlg() { return m_dlg; }
    IProfileView& View() { return *m_view; }

private:
    std::unique_ptr<IProfileView> m_view;
    CProfileDlg m_dlg;
};

}  // namespace zq
