// The chat window inside a real signed-in CMainDlg: opening and modes, sending in both modes with both
// send-key settings, the history it keeps and writes, closing and flashing.

#include "ui/messaging/chat_dlg.h"

#include <sys/stat.h>

#include "config/user_paths.h"
#include "platform/file_system.h"
#include "tests/buddy/chat_session_fixture.h"
#include "buddy/delivery.h"
#include "ui/messaging/chat_windows.h"
#include "ui/shell/friend_tree.h"

namespace zq::test {
namespace {

// Runs a real chat window inside the fixture's signed-in main dialog and checks it from outside,
// through recording ports that hold the view's controls, lines and menus, the notices, and the
// packages bound for the server. A test opens the window for friend 501, fills in the view's input
// and then issues a command, a key or a send. Timers and deliveries move only when the test
// advances the loop or ticks the session, so traffic is read after a tick. History goes to real
// files, which some tests remove or block to see when a write happens.
constexpr int32_t kFriend = 501;
using Key = CChatDlg::Key;

class ChatDlgTest : public ChatSessionTest {
protected:
    // The base class builds the session first, because the friend is added to it.
    void SetUp() override {
        ChatSessionTest::SetUp();
        AddFriend(kFriend, "阿强", 4, 0);
    }
    // Calling this again for the same friend gives back the same window, so tests also use it to
    // reopen a closed one. The reference ends with ChatWindows().DestroyAll().
    CChatDlg& Open() {
        CChatDlg* window = dlg.ChatWindows().OpenChatWindow(kFriend);
        EXPECT_TRUE(window);
        return *window;
    }
    // Ticks before reading, since a send is not looked for at the server until the session has
    // run. It leaves toServer filled, so the caller can decode toServer[0] afterwards; a test that
    // wants to see a later message alone clears the list first.
    std::vector<uint32_t> SentToServer() {
        Tick(3);
        std::vector<uint32_t> codes = Codes(toServer);
        return codes;
    }
    // Changes the settings in place, so a window that is already open meets the new value at its
    // next key. The key table below depends on that.
    void SetHotKeySend(int value) { const_cast<Settings&>(dlg.GetSettings()).m_hotKeySend = value; }
};

TEST_F(ChatDlgTest, OpeningMakesTheWindowOnceSizedForChatModeAndModesKeepTheHeight) {
    CChatDlg& window = Open();
    CRecordingChatView& view = *ChatView(kFriend);
    EXPECT_EQ(GbkToUtf8(view.title), "与 阿强 聊天中");
    // Chat mode adds 130 pixels to the template's height and leaves the width alone.
    EXPECT_EQ(view.window.Height(), CChatDlg::kTemplateHeight + 130);
    EXPECT_EQ(view.window.Width(), CChatDlg::kTemplateWidth);
    EXPECT_TRUE(view.visible);
    EXPECT_TRUE(view.displayShown);
    // Chat-mode layout: the input 152 pixels above the bottom, the display above it.
    const int h = view.window.Height(), w = view.window.Width();
    // The input hangs from the bottom edge and stays 112 pixels tall (152 - 40) at any window
    // height, while the display takes up what is left above it.
    EXPECT_EQ(view.controls[CChatDlg::kInput], (SkinRect{6, h - 152, w - 7, h - 40}));
    EXPECT_EQ(view.controls[CChatDlg::kDisplay], (SkinRect{6, 30, w - 25, h - 180}));
    EXPECT_EQ(view.controls[CChatDlg::kSend].bottom, h - 6);
    EXPECT_EQ(view.controls[CChatDlg::kSend].right, w - 6);

    window.OnCancel();
    EXPECT_EQ(&Open(), &window);  // opened again: the same window, only shown
    // Reopening must not add the 130 pixels a second time.
    EXPECT_EQ(view.window.Height(), CChatDlg::kTemplateHeight + 130);
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(dlg.ChatWindows().Count(), 1u);

    window.SwitchToMessageMode();
    EXPECT_EQ(view.window.Height(), CChatDlg::kTemplateHeight);
    EXPECT_FALSE(view.displayShown);
    // In message mode the input starts at a fixed 56 and ends 39 pixels above the bottom edge (56
    // - 95 = -39).
    EXPECT_EQ(view.controls[CChatDlg::kInput], (SkinRect{6, 56, w - 7, 56 + CChatDlg::kTemplateHeight - 95}));
    window.SwitchToChatMode();
    EXPECT_EQ(view.window.Height(), CChatDlg::kTemplateHeight + 130);

    // Copies, because the view's own values are what a resize would change.
    const auto layout = view.controls;
    const SkinRect before = view.window;
    // A width of 199 is refused as a whole: nothing moves, not even the controls that depend on
    // the height alone. A width of 200 is laid out.
    EXPECT_FALSE(window.OnSize({0, 0, 199, 500}));
    EXPECT_EQ(view.window, before);
    EXPECT_EQ(view.controls, layout);
    EXPECT_TRUE(window.OnSize({0, 0, 200, 500}));
    // At 200 by 500 the chat-mode offsets give 500 - 152 = 348, 200 - 7 = 193 and 500 - 40 = 460.
    EXPECT_EQ(view.controls[CChatDlg::kInput], (SkinRect{6, 348, 193, 460}));

    // A blacklist entry or an unknown id opens nothing.
    EXPECT_EQ(dlg.ChatWindows().OpenChatWindow(4242), nullptr);
}

TEST_F(ChatDlgTest, SendingInChatModeShowsRecordsAndDeliversTheTrimmedLine) {
    // The expected header is built with gmtime, so local time has to be UTC for the two to agree.
    setenv("TZ", "UTC", 1);
    tzset();
    CChatDlg& window = Open();
    CRecordingChatView& view = *ChatView(kFriend);
    // A line of blanks must stop before all three results of a send: the display, the history and
    // the delivery queue.
    view.input = "   ";
    window.OnCommand(CChatDlg::kSend);
    EXPECT_TRUE(view.lines.empty());
    EXPECT_TRUE(window.History().empty());
    EXPECT_TRUE(dlg.Delivery().PendingMessages().empty());

    view.input = Utf8ToGbk("  你好 \r\n");
    window.OnCommand(CChatDlg::kSend);
    ASSERT_EQ(view.lines.size(), 1u);
    EXPECT_EQ(view.lines[0].body, Utf8ToGbk("你好"));
    // The wall clock is the fixture's base plus the loop's milliseconds in whole seconds. It is
    // taken before SentToServer() lets the session run on.
    const int64_t now = kWallBase + ports.loop.NowMs() / 1000;
    char expected[64];
    const std::time_t t = std::time_t(now);
    std::strftime(expected, sizeof expected, "  %Y-%m-%d %H:%M:%S", std::gmtime(&t));
    EXPECT_EQ(view.lines[0].header, Utf8ToGbk("小明") + expected);
    EXPECT_EQ(view.lines[0].style.m_height, 180);
    EXPECT_EQ(view.input, "");
    ASSERT_EQ(window.History().size(), 1u);
    EXPECT_EQ(window.History()[0].ToRecode(), (CChatRecode{kUser, Utf8ToGbk("小明"), uint32_t(now), Utf8ToGbk("你好")}));
    EXPECT_TRUE(window.HistoryDirty());
    EXPECT_EQ(SentToServer(), std::vector<uint32_t>{msgcode::kInstantMessage});
    EXPECT_EQ(InstantMessage::Decode(*toServer[0]).m_text, Utf8ToGbk("你好"));
    unsetenv("TZ");
    tzset();
}

TEST_F(ChatDlgTest, MessageModeSendsALeaveMessageWithoutShowingOrRecording) {
    CChatDlg* window = dlg.ChatWindows().OpenLeaveMessageWindow(kFriend);
    ASSERT_TRUE(window);
    CRecordingChatView& view = *ChatView(kFriend);
    EXPECT_EQ(view.window.Height(), CChatDlg::kTemplateHeight);
    // Opening the window may already have set the focus, so the test compares with this count
    // instead of zero.
    const int focusBefore = view.focusCount;
    view.input = "  \t ";
    window->SendCurrentText();
    EXPECT_EQ(view.input, "  \t ");  // an empty attempt keeps the text and the focus
    EXPECT_EQ(view.focusCount, focusBefore);
    EXPECT_TRUE(SentToServer().empty());

    view.input = " left text ";
    window->SendCurrentText();
    EXPECT_EQ(SentToServer(), std::vector<uint32_t>{msgcode::kLeaveMessage});
    // Comparing the whole message pins the sender's name and the zero fields too, not just the
    // trimmed text.
    EXPECT_EQ(LeaveMessage::Decode(*toServer[0]),
              (LeaveMessage{kUser, kFriend, Utf8ToGbk("小明"), "left text", 0, 0, 0, 180}));
    EXPECT_TRUE(view.lines.empty());
    EXPECT_TRUE(window->History().empty());
    EXPECT_EQ(view.input, "");
}

TEST_F(ChatDlgTest, LineWithCharactersGbkLacksIsMarkedAndGoesOnlyWhenTheUserSaysSo) {
    CChatDlg& window = Open();
    CRecordingChatView& view = *ChatView(kFriend);
    // The last character is a plain e followed by a combining accent. The e can be sent, the
    // accent cannot.
    view.inputUtf8 = "好😀 e\xCC\x81";

    ports.notices.confirmAnswer = 2;  // cancel: back to the input to edit it
    window.OnCommand(CChatDlg::kSend);
    ASSERT_EQ(ports.notices.confirmations.size(), 1u);
    EXPECT_EQ(GbkToUtf8(ports.notices.confirmations[0]), "消息中标出的字符无法发送，对方将看到“?”，是否仍然发送");
    // Marks are half-open byte ranges in the UTF-8 input: the first character fills bytes 0 to 2,
    // the emoji 3 to 6, the space 7, the e 8 and the accent 9 to 10.
    EXPECT_EQ(view.marks, (std::vector<TextRange>{{3, 7}, {9, 11}}));
    EXPECT_EQ(view.inputUtf8, "好😀 e\xCC\x81");  // kept for editing
    EXPECT_TRUE(view.lines.empty());
    EXPECT_TRUE(window.History().empty());
    EXPECT_TRUE(SentToServer().empty());

    ports.notices.confirmAnswer = 1;  // send anyway
    window.OnCommand(CChatDlg::kSend);
    // Each character that cannot be sent becomes a single question mark, whether it took four
    // bytes or two.
    const std::string sent = Utf8ToGbk("好") + "? e?";
    ASSERT_EQ(SentToServer(), std::vector<uint32_t>{msgcode::kInstantMessage});
    EXPECT_EQ(InstantMessage::Decode(*toServer[0]).m_text, sent);
    ASSERT_EQ(view.lines.size(), 1u);
    EXPECT_EQ(view.lines[0].body, sent);  // the own display shows what the friend gets
    ASSERT_EQ(window.History().size(), 1u);
    EXPECT_EQ(window.History()[0].m_text, sent);
    EXPECT_EQ(view.input, "");
    EXPECT_TRUE(view.marks.empty());

    // What the viewer will read back from the file is the same bytes.
    ASSERT_TRUE(window.SaveHistory());
    const auto stored = CHistoryFile::LoadFile(window.HistoryFilePath()).records;
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->m_text, sent);

    // A line GBK can carry whole is not asked about.
    toServer.clear();
    view.inputUtf8 = "你好";
    window.OnCommand(CChatDlg::kSend);
    // The recorder keeps earlier questions, so two means the cancelled and the confirmed attempt,
    // with no third for this line.
    EXPECT_EQ(ports.notices.confirmations.size(), 2u);
    EXPECT_EQ(SentToServer(), std::vector<uint32_t>{msgcode::kInstantMessage});
}

TEST_F(ChatDlgTest, LeaveMessageWithCharactersGbkLacksAsksFirstToo) {
    CChatDlg* window = dlg.ChatWindows().OpenLeaveMessageWindow(kFriend);
    ASSERT_TRUE(window);
    CRecordingChatView& view = *ChatView(kFriend);
    view.inputUtf8 = "hi 𠀀";
    ports.notices.confirmAnswer = 2;
    window->SendCurrentText();
    EXPECT_EQ(ports.notices.confirmations.size(), 1u);
    // "hi " takes bytes 0 to 2 and the character beyond GBK the four bytes from 3 to 6.
    EXPECT_EQ(view.marks, (std::vector<TextRange>{{3, 7}}));
    EXPECT_TRUE(SentToServer().empty());
    // The input is not filled again: the second attempt works on the text that the cancelled one
    // left there.
    ports.notices.confirmAnswer = 1;
    window->SendCurrentText();
    ASSERT_EQ(SentToServer(), std::vector<uint32_t>{msgcode::kLeaveMessage});
    EXPECT_EQ(LeaveMessage::Decode(*toServer[0]).m_text, "hi ?");
}

TEST_F(ChatDlgTest, LongLineIsShownAndRecordedAsTheWireCarriesIt) {
    CChatDlg& window = Open();
    CRecordingChatView& view = *ChatView(kFriend);
    // The single leading byte puts the two-byte characters at odd offsets, so that the 512-byte
    // limit falls inside one of them: 1 + 2 * 255 = 511, and one more would end at 513.
    std::string typed = "a";
    for (int i = 0; i < 300; ++i) typed += "中";  // 601 bytes of GBK
    view.inputUtf8 = typed;
    window.OnCommand(CChatDlg::kSend);
    ASSERT_EQ(SentToServer(), std::vector<uint32_t>{msgcode::kInstantMessage});
    const std::string wire = InstantMessage::Decode(*toServer[0]).m_text;
    EXPECT_EQ(wire.size(), 511u);  // the last whole character before the 512-byte cut
    // These three bytes are U+FFFD in UTF-8, the replacement character that a halved character
    // would show up as.
    EXPECT_EQ(GbkToUtf8(wire).find("\xEF\xBF\xBD"), std::string::npos);
    ASSERT_EQ(view.lines.size(), 1u);
    EXPECT_EQ(view.lines[0].body, wire);
    ASSERT_EQ(window.History().size(), 1u);
    EXPECT_EQ(window.History()[0].m_text, wire);
}

TEST_F(ChatDlgTest, SendKeysOfBothSettings) {
    // consumed and sends are separate because they differ: with setting 0, Alt+S sends the line
    // and still passes the key on.
    struct Case {
        const char* name;
        int setting;
        Key key;
        bool alt;
        int caret;
        bool consumed;
        bool sends;
        const char* inputAfter;
        int caretAfter;
    };
    // A break inserted with Alt+Enter is two characters long, so the caret moves from 2 to 4 in
    // the middle and from 4 to 6 at the end.
    const Case cases[] = {
        {"0: Alt+S sends and goes on", 0, Key::kS, true, 0, false, true, "", 0},
        {"0: Enter is the edit's own", 0, Key::kEnter, false, 2, false, false, "abcd", 2},
        {"0: Alt+Enter is the edit's own", 0, Key::kEnter, true, 2, false, false, "abcd", 2},
        {"1: Enter sends", 1, Key::kEnter, false, 0, true, true, "", 0},
        {"1: Alt+S does nothing", 1, Key::kS, true, 0, false, false, "abcd", 0},
        {"1: Alt+Enter in the middle", 1, Key::kEnter, true, 2, true, false, "ab\r\ncd", 4},
        {"1: Alt+Enter at the end", 1, Key::kEnter, true, 4, true, false, "abcd\r\n", 6},
    };
    CChatDlg& window = Open();
    CRecordingChatView& view = *ChatView(kFriend);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetHotKeySend(c.setting);
        view.input = "abcd";
        view.caret = c.caret;
        // All cases share one window, so the lines of the case before must go or the count below
        // would include them.
        view.lines.clear();
        EXPECT_EQ(window.PreTranslateKey(c.key, c.alt), c.consumed);
        EXPECT_EQ(view.lines.size(), c.sends ? 1u : 0u);
        EXPECT_EQ(view.input, c.inputAfter);
        EXPECT_EQ(view.caret, c.caretAfter);
    }
    // Enter with setting 1 while the focus is elsewhere goes to the dialog.
    view.inputFocused = false;
    view.input = "abcd";
    // The setting is still 1 from the last case, so the missing focus alone keeps Enter from
    // sending.
    EXPECT_FALSE(window.PreTranslateKey(Key::kEnter, false));
    EXPECT_EQ(view.input, "abcd");
    // The tool tip follows the setting at initialisation.
    EXPECT_EQ(GbkToUtf8(view.toolTip), "Alt+S发送 Enter换行");
}

TEST_F(ChatDlgTest, FriendWhoLeftTheGroupCannotBeChattedWith) {
    CChatDlg& window = Open();
    // The friend goes while the window is open, so the check has to happen at the send, not just
    // at opening.
    dlg.Tree().RemoveFriend(kFriend);
    ChatView(kFriend)->input = "hello";
    window.SendCurrentText();
    // The text is dropped here, unlike after a cancelled question, where it stays for editing.
    EXPECT_EQ(ChatView(kFriend)->input, "");
    // Stops the test if there is no notice, because back() on an empty list is undefined.
    ASSERT_FALSE(ports.notices.notices.empty());
    EXPECT_EQ(GbkToUtf8(ports.notices.notices.back()), "对方已经不是你的好友，不能聊天");
    EXPECT_TRUE(ChatView(kFriend)->lines.empty());
    EXPECT_TRUE(SentToServer().empty());
}

TEST_F(ChatDlgTest, ClosingEmptiesTheDisplayWhileTheViewerStillListsEveryLine) {
    CChatDlg& window = Open();
    CRecordingChatView& view = *ChatView(kFriend);
    for (const char* text : {"one", "two"}) {
        view.input = text;
        window.SendCurrentText();
    }
    EXPECT_EQ(Arrives(*Im(kFriend, "阿强", "three", 1)), DispatchResult::kHandled);
    window.OnClose();
    EXPECT_FALSE(view.visible);
    // Closing clears only the display. The history keeps the lines, as the viewer shows further
    // down.
    EXPECT_TRUE(view.lines.empty());
    Open();
    EXPECT_TRUE(view.lines.empty());

    window.ShowHistory();
    // The viewer fills its page from a timer, so it has no lines until the loop moves.
    ports.loop.Advance(1);
    CRecordingHistoryView& history = *ports.chatViews.History(kFriend);
    EXPECT_TRUE(history.visible);
    std::vector<std::string> listed;
    for (const auto& line : history.lines) listed.push_back(line.body);
    EXPECT_EQ(listed, (std::vector<std::string>{"one", "two", "three"}));
    // The viewer sits directly under the chat window and is 200 pixels high.
    EXPECT_EQ(history.window.top, view.window.bottom);
    EXPECT_EQ(history.window.Height(), 200);
    EXPECT_FALSE(window.HistoryDirty());

    window.OnHistoryButton();  // visible: the button hides it
    EXPECT_FALSE(history.visible);
    window.OnHistoryButton();
    EXPECT_TRUE(history.visible);
    // Cancelling the chat window takes the viewer away with it.
    window.OnCancel();
    EXPECT_FALSE(history.visible);
}

TEST_F(ChatDlgTest, HistorySavesOnlyWhenDirtyKeepsTheFlagOnFailureAndIsLoadedAgain) {
    CChatDlg& window = Open();
    const std::string path = HistoryPath(kUser, kFriend);
    ChatView(kFriend)->input = "kept";
    window.SendCurrentText();
    ASSERT_TRUE(window.SaveHistory());
    ASSERT_TRUE(FileExists(path));
    // With the file gone, a skipped write can be told from a rewrite of the same bytes.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    EXPECT_TRUE(window.SaveHistory());  // nothing new: no write
    EXPECT_FALSE(FileExists(path));

    // A place that cannot be written: the flag stays, so the lines reach the file once it can be.
    ASSERT_TRUE(CreateFolder(path));
    // The new line sets the dirty flag; the folder standing at the file's path then makes the
    // write fail.
    window.AddHistoryRecord(kFriend, kUser, "n", "more");
    EXPECT_FALSE(window.SaveHistory());
    EXPECT_TRUE(window.HistoryDirty());
    ASSERT_EQ(rmdir(path.c_str()), 0);
    ports.loop.Advance(300000);  // timer 12
    EXPECT_FALSE(window.HistoryDirty());
    const CHistoryFile::Read read = CHistoryFile::LoadFile(path);
    // "kept" was in the deleted file and is back, so a save writes the whole history and not only
    // the lines added since the last one.
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_EQ(read.records[1]->m_text, "more");

    // A new window of the same friend (the next run) starts with the stored lines.
    dlg.ChatWindows().DestroyAll();
    CChatDlg& again = Open();
    EXPECT_EQ(again.History().size(), 2u);
    // Lines that come from the file do not count as changes.
    EXPECT_FALSE(again.HistoryDirty());
}

TEST_F(ChatDlgTest, FlashingStopsOnceTheWindowIsInFront) {
    CChatDlg& window = Open();
    CRecordingChatView& view = *ChatView(kFriend);
    window.StartFlashing();
    ports.loop.Advance(2000);
    // One flash per second: two after 2000 ms.
    EXPECT_EQ(view.flashes, 2);
    view.foreground = true;
    ports.loop.Advance(1000);
    // The tick that finds the window in front ends the timer and does not flash again.
    EXPECT_FALSE(ports.loop.HasTimer(&window, CChatDlg::kFlashTimer));
    EXPECT_EQ(view.flashes, 2);

    // The context menus: one flag per tick, the display's first.
    view.rightClicks[CChatDlg::kDisplay] = true;
    view.rightClicks[CChatDlg::kInput] = true;
    view.menuChoice = CChatDlg::kDisplayCopy;
    ports.loop.Advance(100);
    // Both clicks are waiting, but one tick opens one menu. The input's click stays for the next
    // tick.
    ASSERT_EQ(view.menus.size(), 1u);
    EXPECT_FALSE(view.menus[0][0].m_enabled);  // nothing selected
    view.menuChoice = CChatDlg::kInputPaste;
    view.clipboardText = true;
    ports.loop.Advance(100);
    ASSERT_EQ(view.menus.size(), 2u);
    EXPECT_EQ(view.menus[1].size(), 3u);
    EXPECT_TRUE(view.menus[1][2].m_enabled);
    // The choice is passed to the view as a pair of control and command.
    EXPECT_EQ(view.edits.back(), (std::pair<int, int>{CChatDlg::kInput, CChatDlg::kInputPaste}));
}

}  // namespace
}  // namespace zq::test
