/*
 * Prints each window's content from the texts its view has stored and, except for the about box,
 * from the dialog bound to it, so binding must precede showing. The modal views run no loop: they
 * print one line and return a fixed id.
 */
#include "frontends/text/text_shell_views.h"

#include "platform/gbk_text.h"

namespace zq::text {

void CTextSysMsgView::ShowAndActivate() {
    m_visible = true;
    m_printer.Line("system-message",
                   GbkToUtf8(Text(CSysMsgDlg::kTextEditId)) + (m_dlg->ShowViewButton() ? " [view]" : ""));
}

void CTextWebPanelView::ShowAndActivate() {
    m_visible = true;
    m_printer.Line("web-panel", GbkToUtf8(m_title) + " " + CWebPanelDlg::DisplayUrl(m_dlg->Url()));
}

// Only the account is kept, because the other values are printed from the dialog's card.
void CTextProfileView::SetControlText(int id, const std::string& gbk) {
    if (id == CProfileDlg::kAccountEditId) m_account = gbk;
}

int CTextProfileView::RunModal() {
    // The dialog is initialised here, before the title, account and card are read for the line.
    m_dlg->OnInitDialog(m_bitmaps);
    const CProfileCard& card = m_dlg->Card();
    m_printer.Line("profile", GbkToUtf8(m_title) + " account=" + GbkToUtf8(m_account) +
                                  " nickname=" + GbkToUtf8(card.m_nickname) + " gender=" +
                                  GbkToUtf8(card.GenderText()) + " figure=" + (card.m_figure == 0 ? "boy" : "girl") +
                                  " face=" + std::to_string(card.m_face));
    return CProfileDlg::kCloseButtonId;  // printed and dismissed, like a notice
}

int CTextAboutView::RunModal() {
    m_printer.Line("about", GbkToUtf8(m_title) + " product=" + GbkToUtf8(m_product) + " icon=" + std::to_string(m_icon));
    return 1;  // IDOK: printed and dismissed, like a notice
}

std::unique_ptr<CProfileWindow> CTextShellViews::MakeProfileWindow(IShellPort& shell) {
    auto view = std::make_unique<CTextProfileView>(m_printer);
    // The view moves into the window, yet the dialog to bind exists only once that window is
    // built, so this pointer is kept to reach the view.
    CTextProfileView* raw = view.get();
    auto window = std::make_unique<CProfileWindow>(std::move(view), shell);
    raw->Bind(window->Dlg());
    return window;
}

}  // namespace zq::text
