/*
 * Runs the font dialog, its colour box and the colour popup against fake views, so that sizes,
 * clicks and key presses can be checked without a real window. The Dialog helper sets the caller's
 * values and initialises the dialog. The tests pass a click on the colour box to the dialog by
 * hand; the fake view then builds a real popup presenter on the dialog's notice sink, through
 * which chosen colours come back to the box. OnOK copies the box and the selected size into the
 * dialog's public fields, while OnCancel leaves them alone. The last test draws the colour box on
 * its own.
 */
#include "ui/messaging/font_dlg.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/gbk_text.h"
#include "support/recording_canvas.h"
#include "ui/messaging/colour_combo.h"
#include "ui/messaging/colour_popup.h"
#include "tests/ui/shell/fake_dialog_view.h"

namespace zq::test {
namespace {

// Remembers the last rectangle and whether the popup was destroyed; the screen is fixed at 1024 by
// 768 and the capture is reported as held throughout.
class CFakePopupWindow : public IColourPopupView {
public:
    bool destroyed = false;
    SkinRect window;
    SkinRect ScreenRect() const override { return {0, 0, 1024, 768}; }
    int EdgeWidth() const override { return 2; }
    void MoveWindow(const SkinRect& r) override { window = r; }
    void InvalidateRect(const SkinRect&) override {}
    void ToolsChanged() override {}
    bool HasCapture() const override { return true; }
    void SetCapture() override {}
    void ReleaseCapture() override {}
    void DestroyPopup() override { destroyed = true; }
};

class CFakeFontDlgView : public CFakeDialogViewT<IFontDlgView> {
public:
    std::vector<std::string> sizes;
    int selectedSize = -1;
    // Differs from the 0 that colourFieldHeight starts with, so equal heights after initialisation
    // prove that the dialog passed the size field's height on.
    int sizeFieldHeight = 19;
    int colourFieldHeight = 0;
    // The popup has to open at left 433 and bottom 386, directly under this box.
    SkinRect colourBoxScreen{433, 366, 531, 386};
    struct Opened {
        int x, y;
        uint32_t colour;
        int id;
    };
    std::vector<Opened> opened;
    std::vector<int> results;
    // The popups opened, each a real presenter on a recording window.
    std::vector<std::unique_ptr<CFakePopupWindow>> windows;
    // Each presenter is built on a reference to its window. Declared after windows, the presenters
    // are destroyed first, and the unique_ptr elements keep the window addresses stable while the
    // vectors grow.
    std::vector<std::unique_ptr<CColourPopup>> popups;

    void AddSize(const std::string& gbk) override { sizes.push_back(gbk); }
    void SelectSize(int index) override { selectedSize = index; }
    int SelectedSize() const override { return selectedSize; }
    int SizeFieldHeight() const override { return sizeFieldHeight; }
    void SetColourBoxFieldHeight(int height) override { colourFieldHeight = height; }
    SkinRect ColourBoxScreenRect() const override { return colourBoxScreen; }
    void OpenColourPopup(int x, int y, uint32_t colour, int noticeId, IColourNoticeSink& sink) override {
        opened.push_back({x, y, colour, noticeId});
        windows.push_back(std::make_unique<CFakePopupWindow>());
        popups.push_back(std::make_unique<CColourPopup>(*windows.back(), &sink));
        popups.back()->Create(x, y, colour);
        popups.back()->SetNoticeId(noticeId);
    }
    void EndDialog(int result) override { results.push_back(result); }
};

class CFakeComboView : public IColourComboView {
public:
    int clicks = 0;
    int repaints = 0;
    void PostClicked() override { ++clicks; }
    void Invalidate() override { ++repaints; }
};

// The view is declared before the dialog because the dialog is constructed on it.
struct Dialog {
    CFakeFontDlgView view;
    CFakeComboView combo;
    CFontDlg dlg{view};
    CRecordingCanvas bitmaps;
    Dialog(uint32_t colour, int sizeIndex) {
        // Attached before OnInitDialog, so that repaints during initialisation are already
        // counted.
        dlg.ColourBox().Attach(&combo);
        // Initialisation fills the controls from these two fields, so they have to be set before
        // it runs.
        dlg.m_textColour = colour;
        dlg.m_sizeIndex = sizeIndex;
        dlg.OnInitDialog(bitmaps);
    }
};

TEST(FontDlg, SizesAndTwips) {
    struct Case {
        int twips;
        int index;
    };
    // 180 twips are 9 points and 240 are 12. Heights that match neither, here 200 and 0, give
    // index 1.
    for (const auto& c : {Case{180, 0}, Case{240, 1}, Case{200, 1}, Case{0, 1}}) {
        SCOPED_TRACE(c.twips);
        EXPECT_EQ(CFontDlg::SizeIndexForHeight(c.twips), c.index);
    }
    EXPECT_EQ(CFontDlg::HeightForSizeIndex(0), 180);
    EXPECT_EQ(CFontDlg::HeightForSizeIndex(1), 240);

    for (int index : {0, 1}) {
        Dialog d(0x0000FF, index);
        EXPECT_EQ(d.view.sizes, (std::vector<std::string>{Utf8ToGbk("小"), Utf8ToGbk("大")}));
        EXPECT_EQ(d.view.selectedSize, index);
        EXPECT_EQ(d.view.colourFieldHeight, d.view.sizeFieldHeight);
        EXPECT_EQ(d.dlg.ColourBox().GetCount(), 1);
        EXPECT_EQ(d.dlg.ColourBox().GetCurSel(), 0);
        EXPECT_EQ(d.dlg.ColourBox().GetItemData(0), 0x0000FFu);
        EXPECT_GE(d.combo.repaints, 1);
        EXPECT_EQ(d.view.buttons.count(CSkinDialog::kCloseId), 1u) << "the skinned dialog's own initialisation ran";
        // The user picks the other size and confirms.
        d.view.selectedSize = 1 - index;
        // OnOK reads the selection back from the view: a dialog begun with index 0 now finds 1
        // there, so m_sizeIndex becomes 1 and the height 240.
        d.dlg.OnOK();
        EXPECT_EQ(d.view.results, (std::vector<int>{CFontDlg::kOk}));
        EXPECT_EQ(d.dlg.m_sizeIndex, 1 - index);
        EXPECT_EQ(CFontDlg::HeightForSizeIndex(d.dlg.m_sizeIndex), index == 0 ? 240 : 180);
    }
}

TEST(FontDlg, ColourBoxOpensThePopupBelowItAndTakesTheChosenColour) {
    Dialog d(0x0000FF, 0);
    d.dlg.ColourBox().OnLButtonUp();
    // The fake just counts the click, so the test has to hand it to the dialog itself.
    ASSERT_EQ(d.combo.clicks, 1);
    d.dlg.OnColourBoxClicked();  // what the posted 0x83E7 arrives as
    ASSERT_EQ(d.view.opened.size(), 1u);
    EXPECT_EQ(d.view.opened[0].x, 433);
    EXPECT_EQ(d.view.opened[0].y, 386);
    EXPECT_EQ(d.view.opened[0].colour, 0x0000FFu);
    EXPECT_EQ(d.view.opened[0].id, CFontDlg::kNoticeId);
    // The top left corner is the box's left and bottom; the popup is 148 wide and 94 high.
    EXPECT_EQ(d.view.windows[0]->window, (SkinRect{433, 386, 581, 480}));

    CColourPopup& popup = *d.view.popups[0];
    popup.OnKeyDown(CColourPopup::kKeyRight);  // hover notice: the dialog lets it pass
    EXPECT_EQ(d.dlg.ColourBox().GetItemData(0), 0x0000FFu);
    popup.OnKeyDown(CColourPopup::kKeyEnter);
    EXPECT_EQ(d.dlg.ColourBox().GetItemData(0), 0u) << "black, index 0";
    EXPECT_TRUE(d.view.windows[0]->destroyed);

    // The second popup starts from the colour just chosen, 0, and no longer from the caller's
    // 0x0000FF.
    d.dlg.OnColourBoxClicked();
    CColourPopup& second = *d.view.popups[1];
    EXPECT_EQ(d.view.opened[1].colour, 0u);
    second.OnKeyDown(CColourPopup::kKeyUp);
    second.OnKeyDown(CColourPopup::kKeyEscape);
    EXPECT_EQ(d.dlg.ColourBox().GetItemData(0), 0u) << "Escape leaves the colour box as it was";

    d.dlg.OnOK();
    EXPECT_EQ(d.dlg.m_textColour, 0u);
}

TEST(FontDlg, CancelLeavesTheCallersValues) {
    Dialog d(0x123456, 1);
    d.dlg.OnColourBoxClicked();
    // Enter changes the colour box, not m_textColour, which waits for OnOK. That is why the cancel
    // below still leaves 0x123456.
    d.view.popups[0]->OnKeyDown(CColourPopup::kKeyDown);
    d.view.popups[0]->OnKeyDown(CColourPopup::kKeyEnter);
    d.view.selectedSize = 0;
    d.dlg.OnCancel();
    EXPECT_EQ(d.view.results, (std::vector<int>{CFontDlg::kCancel}));
    EXPECT_EQ(d.dlg.m_textColour, 0x123456u);
    EXPECT_EQ(d.dlg.m_sizeIndex, 1);
}

TEST(ColourCombo, DrawsASwatchWithABlackBorder) {
    CColourCombo combo;
    CRecordingCanvas dc;
    combo.DrawItem(dc, {0, 0, 98, 20}, -1, false, true, {});
    EXPECT_TRUE(dc.Calls().empty()) << "an empty list draws nothing";

    combo.AddString({});
    // The low byte is red, so the value draws as {255, 0, 0} once the top byte is dropped.
    combo.SetItemData(0, 0xFF0000FF);  // only the low 24 bits are a colour
    const CColourCombo::SystemColours colours{{1, 2, 3}, {250, 250, 250}};
    struct Case {
        bool selected, inField;
        SkinRgb background;
    };
    // The highlight background belongs to a selected row of the list; drawn in the field, the same
    // selected item keeps the plain one.
    for (const auto& c :
         {Case{true, false, {1, 2, 3}}, Case{true, true, {250, 250, 250}}, Case{false, false, {250, 250, 250}}}) {
        dc.Clear();
        combo.DrawItem(dc, {10, 20, 108, 30}, 0, c.selected, c.inField, colours);
        const auto fills = dc.Of("fill");
        ASSERT_EQ(fills.size(), 3u);
        EXPECT_EQ(fills[0].dst, (SkinRect{10, 20, 108, 30}));
        EXPECT_EQ(fills[0].colour, c.background);
        // The black rectangle lies 2 pixels in from the sides and 1 from top and bottom. The
        // swatch lies one pixel further in on each side, which leaves a one-pixel border.
        EXPECT_EQ(fills[1].dst, (SkinRect{12, 21, 106, 29}));
        EXPECT_EQ(fills[1].colour, kSkinBlack);
        EXPECT_EQ(fills[2].dst, (SkinRect{13, 22, 105, 28}));
        EXPECT_EQ(fills[2].colour, (SkinRgb{255, 0, 0}));
    }
    EXPECT_FALSE(combo.OnLButtonDown());
    EXPECT_FALSE(combo.OnLButtonDblClk());
}

}  // namespace
}  // namespace zq::test
