/*
 * Lets the user pick a text colour and one of two sizes. The caller's values are copied into the
 * controls at initialisation, the popup changes only the colour box, and OnOK copies the controls
 * back into the public fields. Cancelling therefore leaves those fields as the caller set them.
 */
#include "ui/messaging/font_dlg.h"

#include "platform/gbk_text.h"

namespace zq {

const std::string& CFontDlg::SizeText(int index) {
    static const std::string small = Utf8ToGbk("小");
    static const std::string large = Utf8ToGbk("大");
    return index == 0 ? small : large;
}

bool CFontDlg::OnInitDialog(const ISkinBitmaps& bitmaps) {
    CSkinDialog::OnInitDialog(bitmaps);
    // The box holds a single item without text; its item data carries the colour, so later changes
    // go to index 0.
    m_colourBox.AddString({});
    m_colourBox.SetItemData(0, m_textColour);
    m_colourBox.SetCurSel(0);
    m_colourBox.Invalidate();
    m_fontView.AddSize(SizeText(0));
    m_fontView.AddSize(SizeText(1));
    m_fontView.SelectSize(m_sizeIndex);
    m_fontView.SetColourBoxFieldHeight(m_fontView.SizeFieldHeight());
    return true;
}

void CFontDlg::OnColourBoxClicked() {
    // The mask keeps the low 24 bits: 0xFF0000FF becomes 0x0000FF.
    const uint32_t colour = m_colourBox.GetItemData(m_colourBox.GetCurSel()) & 0xFFFFFF;
    const SkinRect box = m_fontView.ColourBoxScreenRect();
    m_fontView.OpenColourPopup(box.left, box.bottom, colour, kNoticeId, *this);
}

void CFontDlg::OnColourNotice(int message, uint32_t colour, int) {
    if (message != CColourPopup::kChosenNotice) return;
    m_colourBox.SetItemData(0, colour);
    m_colourBox.Invalidate();
}

void CFontDlg::OnOK() {
    m_textColour = m_colourBox.GetItemData(m_colourBox.GetCurSel()) & 0xFFFFFF;
    m_sizeIndex = m_fontView.SelectedSize();
    m_fontView.EndDialog(kOk);
}

void CFontDlg::OnCancel() { m_fontView.EndDialog(kCancel); }

}  // namespace zq
