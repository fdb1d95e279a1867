#pragma once
#include <cstdint>
#include <string>

#include "ui/messaging/colour_combo.h"
#include "ui/messaging/colour_popup.h"
#include "ui/shell/skin_dialog.h"

namespace zq {

// What the font dialog asks of its window, besides the skinned dialog's own needs.
class IFontDlgView : public virtual ISkinDialogView {
public:
    // The size list (control 1025).
    virtual void AddSize(const std::string& gbk) = 0;
    virtual void SelectSize(int index) = 0;
    virtual int SelectedSize() const = 0;
    virtual int SizeFieldHeight() const = 0;
    // The colour box (control 1026).
    virtual void SetColourBoxFieldHeight(int height) = 0;
    virtual SkinRect ColourBoxScreenRect() const = 0;
    // Opens a colour popup at (x, y) in screen coordinates that reports to `sink`.
    virtual void OpenColourPopup(int x, int y, uint32_t colour, int noticeId, IColourNoticeSink& sink) = 0;
    // Closes the modal dialog with `result`.
    virtual void EndDialog(int result) = 0;
};

// The chat window's font dialog (template 146): the size list "小"/"大" and the colour box, whose
// click opens the colour popup.
class CFontDlg : public CSkinDialog, public IColourNoticeSink {
public:
    static constexpr int kTemplateId = 146;
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;
    static constexpr int kSizeList = 1025;
    static constexpr int kColourBox = 1026;
    static constexpr int kNoticeId = 1;
    static constexpr int kSmallTwips = 180;
    static constexpr int kLargeTwips = 240;

    explicit CFontDlg(IFontDlgView& view) : CSkinDialog(kTemplateId, view), m_fontView(view) {}

    // Size index 0 ("小") for a style of 180 twips, 1 ("大") for any other height; and back.
    static int SizeIndexForHeight(int twips) { return twips == kSmallTwips ? 0 : 1; }
    static int HeightForSizeIndex(int index) { return index == 0 ? kSmallTwips : kLargeTwips; }
    static const std::string& SizeText(int index);  // GBK

    // Set by the caller before running the dialog, read after OK.
    uint32_t m_textColour = 0;
    int m_sizeIndex = 0;

    CColourCombo& ColourBox() { return m_colourBox; }

    bool OnInitDialog(const ISkinBitmaps& bitmaps) override;
    // Message 0x83E7 from the colour box.
    void OnColourBoxClicked();
    // The popup's chosen notice (2028) sets the colour box; the others pass.
    void OnColourNotice(int message, uint32_t colour, int noticeId) override;
    void OnOK();
    void OnCancel();

private:
    IFontDlgView& m_fontView;
    CColourCombo m_colourBox;
};

}  // namespace zq
