// The request windows on the offscreen platform: the invitation's inviter line under the cursor, its
// clicks and answers, the result picture, the add-friend confirmation.

#include <QPlainTextEdit>
#include <QTextEdit>
#include <memory>
#include <vector>

#include "platform/gbk_text.h"
#include "protocol/messages.h"
#include "qt_test_util.h"
#include "ui/messaging/qt/add_friend_view.h"
#include "ui/messaging/qt/invite_view.h"
#include "ui/messaging/qt/request_result_view.h"
#include "ui/messaging/qt/request_views.h"
#include "ui/shell/qt/qt_skin_canvas.h"
#include "ui/shell/qt/skin_button_view.h"

namespace zq::test {
namespace {

constexpr QRgb kBlue = qRgb(0, 0, 255);
constexpr QRgb kWhite = qRgb(255, 255, 255);

// Collects what a dialog sends. The function from Sender captures this, so the object must stay in
// place and outlive the dialog that holds it.
struct Frames {
    std::vector<std::unique_ptr<CPackage>> sent;
    std::function<void(CPackage&)> Sender() {
        return [this](CPackage& frame) {
            // Finish runs before the copy is taken, so the stored frame is complete and can be
            // decoded later. The clone is needed because the sender gets a mere reference to the
            // frame.
            frame.Finish();
            sent.push_back(frame.Clone());
        };
    }
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> codes;
        for (const auto& f : sent) codes.push_back(f->Code());
        return codes;
    }
};

OwnProfile Own() {
    OwnProfile own;
    own.m_userId = 12345;
    own.m_account = "ming";
    own.m_nickname = Utf8ToGbk("小明");
    own.m_member = 1;
    own.m_face = 3;
    own.m_online = 1;
    return own;
}

// The caption's buttons belong to the skinned base, the others to the window.
template <class View>
void ClickButton(View& view, int id) {
    CSkinButtonView* button = id == CSkinDialog::kCloseId ? view.Button(id) : view.TextButton(id);
    // A fatal failure here leaves this helper alone; the calling test goes on and fails at its own
    // checks.
    ASSERT_TRUE(button) << id;
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
}

// Opens one invitation from user 77 to user 12345 on a real window and keeps it in front. The
// dialog, its view and the recorded frames are shared by the helpers and the tests below.
class InviteWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        invitation.m_inviterId = 77;
        invitation.m_invitedId = own.m_userId;
        invitation.m_inviterNickname = Utf8ToGbk("老王");
        invitation.m_inviterAccount = "wang";
        invitation.m_inviterMembership = 2;
        invitation.m_inviterFaceIndex = 9;
        invitation.m_requestText = Utf8ToGbk("加我吧");
        made = views.MakeInviteView();
        // made keeps the ownership; view is the same object under its concrete type, for the
        // widget calls that the interface lacks.
        view = static_cast<CInviteView*>(made.get());
        dlg = std::make_unique<CInviteDlg>(*view, own, frames.Sender());
        // The shown text is built from the invitation, so SetInvitation has to come before
        // SetShownText, and both come before the window opens.
        dlg->SetInvitation(invitation);
        dlg->SetShownText();
        dlg->Open();
        // The macro ends SetUp when Activate fails fatally; without it the tests would go on with
        // a window that is not in front, where the line never turns blue.
        ASSERT_NO_FATAL_FAILURE(Activate(view));
    }
    // The dialog works on the view and the frame list, so it goes first, while both still exist.
    void TearDown() override { dlg.reset(); }
    // Blue pixels of the inviter line as the screen shows it, after the cursor moved to `at`.
    int BlueOfLineAfterMoveTo(QPoint at) {
        SendMouse(view, QEvent::MouseMove, at);
        // Counts in the screen picture, so the result shows what was really painted after the move
        // and not just a changed state.
        return CountNear(OnScreen(view), LineArea(), kBlue, 30);
    }
    // Covers x from 10 to width - 11 and y from 33 to 48. This is the area measured for colour,
    // not the one that reacts to the cursor, which reaches two pixels further right.
    QRect LineArea() const { return QRect(10, 33, view->width() - 20, 16); }

    OwnProfile own = Own();
    FriendInvitation invitation;
    Frames frames;
    CQtRequestViews views;
    std::unique_ptr<IInviteView> made;
    CInviteView* view = nullptr;
    std::unique_ptr<CInviteDlg> dlg;
};

TEST_F(InviteWindowTest, InviterLineTurnsBlueOnlyUnderTheCursorWhileInFront) {
    EXPECT_EQ(view->objectName(), "invite-77");
    EXPECT_EQ(view->windowTitle(), QString::fromUtf8("蓝鸽添加好友"));
    EXPECT_EQ(view->ShownTextEdit()->toPlainText(), QString::fromUtf8("  用户名：wang \n\n    加我吧"));

    // The point lies on the line; the next one, 60 pixels lower, must take the blue away again.
    EXPECT_GT(BlueOfLineAfterMoveTo({20, 40}), 10);
    EXPECT_EQ(BlueOfLineAfterMoveTo({20, 100}), 0);
    EXPECT_GT(CountNear(OnScreen(view), LineArea(), kWhite, 30), 10);  // the line is still there, in white
    EXPECT_GT(BlueOfLineAfterMoveTo({view->width() - 9, 46}), 10);    // the rectangle's last pixel
    EXPECT_EQ(BlueOfLineAfterMoveTo({view->width() - 8, 46}), 0);

    QWidget other;
    other.resize(100, 100);
    // With another window active, the very point that gave blue above must give none. The
    // assertion after it makes sure that the view really lost the foreground, or the zero would
    // prove nothing.
    ASSERT_NO_FATAL_FAILURE(Activate(&other));
    ASSERT_FALSE(view->IsForeground());
    EXPECT_EQ(BlueOfLineAfterMoveTo({20, 40}), 0);
    // Moving the cursor over the line sends nothing; that takes a press.
    EXPECT_TRUE(frames.sent.empty());
}

TEST_F(InviteWindowTest, PressOnTheLineAsksForTheProfileAndEveryWayOutAnswers) {
    // A press on the line asks for the inviter's profile: the request carries the own id 12345 as
    // sender and 77 as the profile wanted.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 50));
    ASSERT_EQ(frames.Codes(), std::vector<uint32_t>{msgcode::kProfileRequest});
    const ProfileRequest asked = ProfileRequest::Decode(*frames.sent[0]);
    EXPECT_EQ(asked.m_userId, own.m_userId);
    EXPECT_EQ(asked.m_profileUserId, 77);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 60));  // below the strip: nothing
    EXPECT_EQ(frames.sent.size(), 1u);

    // One way to leave the window, the answer byte it must send and the codes of the frames in the
    // order they must go out.
    struct Case {
        const char* way;
        std::function<void()> act;
        uint8_t answer;
        std::vector<uint32_t> codes;
    };
    const Case cases[] = {
        {"caption close", [&] { ClickButton(*view, CSkinDialog::kCloseId); }, 0, {msgcode::kInvitationReply}},
        {"refuse", [&] { ClickButton(*view, CInviteDlg::kRefuseId); }, 0, {msgcode::kInvitationReply}},
        {"escape", [&] { QTest::keyClick(view, Qt::Key_Escape); }, 0, {msgcode::kInvitationReply}},
        {"accept", [&] { ClickButton(*view, CInviteDlg::kAcceptId); }, 1,
         {msgcode::kInvitationReply, msgcode::kAddBack}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        // Drops the profile request, and later the previous case's answer, so that sent[0] is this
        // case's reply.
        frames.sent.clear();
        // The same dialog is opened again for each case, so a way out must leave it reusable.
        dlg->Open();
        ASSERT_NO_FATAL_FAILURE(Activate(view));
        c.act();
        EXPECT_FALSE(view->isVisible());
        ASSERT_EQ(frames.Codes(), c.codes);
        const InvitationReply reply = InvitationReply::Decode(*frames.sent[0]);
        EXPECT_EQ(reply.m_inviterId, 77);
        EXPECT_EQ(reply.m_nickname, own.m_nickname);
        EXPECT_EQ(reply.m_answer, c.answer);
        // Accepting sends two frames, the reply first and then the add-back for the same inviter;
        // refusing sends the reply alone.
        if (c.answer == 1) {
            EXPECT_EQ(AddBack::Decode(*frames.sent[1]).m_inviterId, 77);
        }
    }
}

TEST(RequestResultWindow, ShowsTheAnswersPictureUnderTheCaption) {
    for (const uint8_t accepted : {uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(int(accepted));
        CQtRequestViews views;
        std::unique_ptr<IRequestResultView> made = views.MakeRequestResultView();
        auto* view = static_cast<CRequestResultView*>(made.get());
        CRequestResultDlg dlg(*view, Utf8ToGbk("老王"), accepted);
        dlg.Open();
        ASSERT_TRUE(view->isVisible());
        EXPECT_EQ(view->windowTitle(), QString::fromUtf8("老王"));
        // Picture 199 stands for an accepted request and 198 for a refused one.
        const QImage& picture = CQtSkinBitmaps::Bitmap(accepted ? 199 : 198);
        // Checked first, since comparing against an empty picture would say nothing about the
        // window.
        ASSERT_FALSE(picture.isNull());
        // Images of different formats never compare equal, so both sides are brought to the same
        // one.
        const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Cuts the picture's size out of the grabbed window at 4, 28, the place where its top left
        // corner must lie.
        EXPECT_EQ(shown.copy(QRect(QPoint(4, 28), picture.size())), picture.convertToFormat(QImage::Format_RGB32));
        QTest::mouseClick(view->Button(CSkinDialog::kCloseId), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_FALSE(view->isVisible());
    }
}

TEST(AddFriendWindow, OkSendsTheTypedTextAndEmptiesTheEdit) {
    Frames frames;
    const OwnProfile own = Own();
    CQtRequestViews views;
    std::unique_ptr<IAddFriendView> made = views.MakeAddFriendView();
    auto* view = static_cast<CAddFriendView*>(made.get());
    // This callback agrees to whatever it is asked, so no question can hold the request back in
    // this test.
    CAddFriendDlg dlg(*view, own, frames.Sender(), [](const std::string&) { return true; });
    dlg.SetTarget(88, Utf8ToGbk("小红"));
    dlg.Open();
    ASSERT_NO_FATAL_FAILURE(Activate(view));
    EXPECT_EQ(view->objectName(), "add-friend-88");
    EXPECT_EQ(view->windowTitle(), QString::fromUtf8("蓝鸽添加好友"));
    EXPECT_TRUE(view->MessageEdit()->hasFocus());

    QTest::keyClicks(view->MessageEdit(), "hello");
    QTest::keyClick(view->MessageEdit(), Qt::Key_Return);  // a new line, not the OK button
    QTest::keyClicks(view->MessageEdit(), "there");
    EXPECT_TRUE(view->isVisible());
    ClickButton(*view, CAddFriendDlg::kOkId);
    EXPECT_FALSE(view->isVisible());
    ASSERT_EQ(frames.Codes(), std::vector<uint32_t>{msgcode::kFriendRequest});
    const FriendRequest request = FriendRequest::Decode(*frames.sent[0]);
    EXPECT_EQ(request.m_targetId, 88);
    EXPECT_EQ(request.m_targetName, Utf8ToGbk("小红"));
    // The edit's single line feed goes out as carriage return and line feed.
    EXPECT_EQ(request.m_requestText, "hello\r\nthere");
    EXPECT_TRUE(view->MessageEdit()->toPlainText().isEmpty());

    // The window opens a second time after a send. Escape hides it without adding a frame, so the
    // count stays at 1.
    dlg.Open();
    QTest::keyClick(view, Qt::Key_Escape);  // the cancel button
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(frames.sent.size(), 1u);
}

// Presses OK twice on the same text. The first answer is no: the window stays open, nothing is
// sent and the character is marked. The second is yes: the request goes and the mark disappears.
TEST(AddFriendWindow, CharactersGbkLacksAreMarkedInTheEditBeforeTheRequestGoes) {
    Frames frames;
    const OwnProfile own = Own();
    CQtRequestViews views;
    std::unique_ptr<IAddFriendView> made = views.MakeAddFriendView();
    auto* view = static_cast<CAddFriendView*>(made.get());
    bool sendAnyway = false;
    std::vector<std::string> asked;
    // Captures by reference, so setting sendAnyway later changes the answer without building a new
    // dialog.
    CAddFriendDlg dlg(*view, own, frames.Sender(), [&](const std::string& q) {
        asked.push_back(GbkToUtf8(q));
        return sendAnyway;
    });
    dlg.SetTarget(88, Utf8ToGbk("小红"));
    dlg.Open();
    view->MessageEdit()->setPlainText(QString::fromUtf8("hi\n😀"));
    ClickButton(*view, CAddFriendDlg::kOkId);
    EXPECT_EQ(asked, std::vector<std::string>{"附言中标出的字符无法发送，对方将看到“?”，是否仍然发送"});
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(frames.sent.empty());
    const QList<QTextEdit::ExtraSelection> marks = view->MessageEdit()->extraSelections();
    ASSERT_EQ(marks.size(), 1);
    // The emoji takes two UTF-16 units in the edit. The mark must cover both, and not the "hi" or
    // the line break before it.
    EXPECT_EQ(marks[0].cursor.selectedText(), QString::fromUtf8("😀"));

    sendAnyway = true;
    ClickButton(*view, CAddFriendDlg::kOkId);
    EXPECT_FALSE(view->isVisible());
    ASSERT_EQ(frames.sent.size(), 1u);
    // The one character becomes one question mark, although it is two units long in the edit.
    EXPECT_EQ(FriendRequest::Decode(*frames.sent[0]).m_requestText, "hi\r\n?");
    EXPECT_TRUE(view->MessageEdit()->extraSelections().isEmpty());
}

}  // namespace
}  // namespace zq::test
