/*
 * Drives the notice and confirm dialogs through fake views and checks titles, text placement and
 * the answers of Show. OnInitDialog sets the title before the dialog is shown.
 */
#include "ui/shell/notice_dlg.h"

#include <gtest/gtest.h>

#include "fake_dialog_view.h"
#include "platform/gbk_text.h"
#include "support/recording_canvas.h"
#include "ui/shell/confirm_dlg.h"

namespace zq {
namespace {

TEST(NoticeDlg, TitledNoticeCentredWithItsTextBelowTheTextArea) {
    test::CFakeNoticeView view;
    view.controls[1021] = {20, 30, 220, 80};
    CNoticeDlg dlg(view);
    // The dialog takes the view in its constructor, so the link back can only be set afterwards.
    view.dlg = &dlg;
    test::CRecordingCanvas dc;
    dlg.OnInitDialog(dc);
    EXPECT_EQ(GbkToUtf8(view.text), "提示");
    EXPECT_TRUE(view.centred);
    EXPECT_EQ(dlg.Show(Utf8ToGbk("好友已满")), 1);
    EXPECT_EQ(GbkToUtf8(view.textWhenShown), "好友已满");
    dlg.OnEraseBkgnd(dc);
    const auto texts = dc.Of("textin");
    ASSERT_EQ(texts.size(), 1u);
    // The rectangle of control 1021 moved down by 20 with its size kept: top 30 becomes 50, bottom
    // 80 becomes 100.
    EXPECT_EQ(texts[0].dst, (SkinRect{20, 50, 220, 100}));
    EXPECT_EQ(texts[0].pixelSize, 12);
    EXPECT_FALSE(texts[0].bold);
    EXPECT_EQ(texts[0].colour, kSkinWhite);
    EXPECT_EQ(GbkToUtf8(texts[0].text), "好友已满");
}

TEST(ConfirmDlg, TitleButtonsAndTheAnswer) {
    test::CFakeConfirmView view;
    CConfirmDlg dlg(view);
    test::CRecordingCanvas dc;
    dlg.OnInitDialog(dc);
    EXPECT_EQ(GbkToUtf8(view.text), "确认");
    EXPECT_EQ(GbkToUtf8(CConfirmDlg::ButtonText(1)), "确认");
    EXPECT_EQ(GbkToUtf8(CConfirmDlg::ButtonText(2)), "取消");
    EXPECT_EQ(dlg.Show("x"), 1);
    view.answer = 2;
    EXPECT_EQ(dlg.Show("x"), 2);
    view.answer = 0;  // closed by its close button
    // Closing without a choice counts as cancel, so 0 does not reach the caller.
    EXPECT_EQ(dlg.Show("x"), 2);
}

}  // namespace
}  // namespace zq
