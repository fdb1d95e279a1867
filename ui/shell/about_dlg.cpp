/*
 * Sets the title, icon and product name before the modal run, which blocks until closed.
 */
#include "ui/shell/about_dlg.h"

#include "ui/shell/shell_texts.h"

namespace zq {

int CAboutDlg::DoModal() {
    m_view.SetTitle(ShellTexts::AboutTitle());
    m_view.SetIcon(kIconId);
    m_view.SetProductName(ShellTexts::ProductName());
    return m_view.RunModal();
}

}  // namespace zq
