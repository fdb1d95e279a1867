/*
 * Paints the background that the settings pages share, in layers: each later fill or picture
 * covers part of the earlier ones, so the order of the calls matters.
 */
#include "ui/shell/settings_page.h"

#include "ui/shell/profile_card.h"
#include "ui/shell/shell_texts.h"
#include "ui/shell/skin_painter.h"

namespace zq {

bool CSettingsPage::OnEraseBkgnd(ISkinCanvas& dc) {
    const SkinRect c = m_view.ClientRect();
    dc.FillRect(c, CProfileCard::kOrange);
    // Leaves one orange column at the left and two at the right.
    dc.FillRect({c.left + 1, c.top, c.right - 2, c.bottom}, kSkinWhite);
    CProfileCard::DrawTitleStrip(dc, 0, 0, c.Width());
    CSkinPainter::DrawBitmap(CProfileCard::kBullet, 10, 10, dc);
    CSkinPainter::DrawTextAt(dc, 30, 7, 13, kSkinWhite, ShellTexts::PageHeading(m_row), true);
    dc.FillRect({1, 29, c.right - 2, c.bottom - 1}, kSkinWhite);
    CProfileCard::DrawPanelFrame(dc, 0, 28, c.right - 1, c.bottom);
    return true;
}

}  // namespace zq
