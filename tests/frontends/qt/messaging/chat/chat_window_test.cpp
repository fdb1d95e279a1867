// The chat window and its history viewer as Qt windows inside a real signed-in CMainDlg (the friend
// server and the friend's client are UDP channels of the test): the send keys typed into the input,
// the modes and the border resize, lines arriving, the viewer docked under the window, the context menus.

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTextCursor>
#include <QTimer>
#include <fstream>
#include <sstream>

#include "platform/gbk_text.h"
#include "tests/buddy/chat_session_fixture.h"
#include "buddy/delivery.h"
#include "qt_test_util.h"
#include "support/temp_folder.h"
#include "ui/messaging/chat_windows.h"
#include "ui/messaging/history_dlg.h"
#include "frontends/qt/messaging/chat_dlg_view.h"
#include "frontends/qt/messaging/chat_views.h"
#include "frontends/qt/messaging/colour_popup_view.h"
#include "frontends/qt/messaging/face_pictures.h"
#include "frontends/qt/messaging/font_dlg_view.h"
#include "frontends/qt/messaging/pic_popup_view.h"
#include "frontends/qt/messaging/history_dlg_view.h"
#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/skin_button_view.h"
#include "frontends/qt/shell/skin_edit_view.h"

namespace zq::test {
namespace {

// The object names the tests expect, "chat-501" and "history-501", spell this number out, so a
// change here has to be made there too.
constexpr int32_t kFriend = 501;

// One signed-in session with one friend and Qt views behind the windows. `views` belongs to this
// class and is destroyed before the inherited `dlg`, so TearDown has to destroy the windows while
// their factory still exists.
class ChatWindowQtTest : public ChatSessionTest {
protected:
    void SetUp() override {
        ChatSessionTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone; without this check
        // the lines below would run on a half-built session.
        if (HasFatalFailure()) return;
        // Must precede the first OpenChatWindow, since the windows get their views from this
        // factory and View() looks them up in it.
        dlg.ChatWindows().SetViewFactory(views);
        AddFriend(kFriend, "阿强", 4, 0);
    }
    // The windows go before their views.
    void TearDown() override { dlg.ChatWindows().DestroyAll(); }

    // Asking again for the same friend gives the same window, also after it was closed; one test
    // compares the addresses.
    CChatDlg& Open() {
        CChatDlg* window = dlg.ChatWindows().OpenChatWindow(kFriend);
        EXPECT_TRUE(window);
        return *window;
    }
    // Needs a window opened for the friend first, because the looked-up view is dereferenced at
    // once.
    CChatDlgView& View() { return *views.Chat(kFriend); }
    CSkinEditView& Input() { return *View().Input(); }
    // Finds the control through whichever view `w` is. On a chat window the close id goes through
    // Button() and other ids through Control(). A widget of neither type leaves the pointer null
    // and fails with the id.
    void Click(QWidget* w, int id) {
        QWidget* control = nullptr;
        if (auto* chat = qobject_cast<CChatDlgView*>(w)) control = id == CSkinDialog::kCloseId ? chat->Button(id) : chat->Control(id);
        if (auto* history = qobject_cast<CHistoryDlgView*>(w)) control = history->Control(id);
        ASSERT_TRUE(control) << id;
        // The click is handled before mouseClick returns, so a button that runs a modal dialog
        // keeps this call waiting until the dialog has closed. Whatever answers the dialog must be
        // set up beforehand.
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(5, 5));
    }
    QString DisplayText(CRichEditCtrlEx* display) { return display->toPlainText(); }
    // Writes through the const reference the dialog hands out, so an open window follows the new
    // value at its next key. With 0 Alt+S sends; with 1 Return or the keypad's Enter does.
    void SetHotKeySend(int value) { const_cast<Settings&>(dlg.GetSettings()).m_hotKeySend = value; }
    // A right-button click as the user makes it on a control's surface.
    void RightClick(QWidget* surface) { QTest::mouseClick(surface, Qt::RightButton, {}, QPoint(10, 10)); }

    CQtChatViews views;
};

TEST_F(ChatWindowQtTest, SendKeysOfBothSettingsTypedIntoTheInput) {
    struct Case {
        int setting;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool sends;
        const char* inputAfter;  // when nothing was sent; the caret was after "a"
        int caretAfter;          // bytes, as the window counts them
    };
    // The input starts as "ab" with the caret at 1. A new line adds the two bytes "\r\n" there,
    // which gives "a\r\nb" and caret 1 + 2 = 3. Under setting 1 Alt+S is swallowed, so text and
    // caret stay as they were.
    const Case cases[] = {
        {0, Qt::Key_Return, Qt::NoModifier, false, "a\r\nb", 3},  // the edit's own new line
        {0, Qt::Key_S, Qt::AltModifier, true, "", 0},
        {1, Qt::Key_Return, Qt::NoModifier, true, "", 0},
        {1, Qt::Key_Enter, Qt::KeypadModifier, true, "", 0},
        {1, Qt::Key_Return, Qt::AltModifier, false, "a\r\nb", 3},  // the window's own "\r\n" at the caret
        {1, Qt::Key_S, Qt::AltModifier, false, "ab", 1},            // no letter typed either
    };
    Open();
    // Qt gives the keyboard focus to widgets of the active window, so without this the focus check
    // in the loop would fail.
    ASSERT_NO_FATAL_FAILURE(Activate(&View()));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "setting " << c.setting << " key " << c.key << " mods " << c.modifiers);
        SetHotKeySend(c.setting);
        View().SetInputText("ab");
        View().SetInputCaret(1);
        Input().setFocus();
        ASSERT_TRUE(View().InputHasFocus());
        // The cases share one window, and what earlier ones sent may still be pending and on
        // display. So the counts are compared with those just before the key: the first Return
        // that sends finds one "ab" in the display from the Alt+S case and must leave two.
        const size_t pendingBefore = dlg.Delivery().PendingMessages().size();
        const QString shownBefore = DisplayText(View().Display());

        QTest::keyClick(&Input(), c.key, c.modifiers);

        EXPECT_EQ(dlg.Delivery().PendingMessages().size(), pendingBefore + (c.sends ? 1 : 0));
        EXPECT_EQ(DisplayText(View().Display()).count("ab"), shownBefore.count("ab") + (c.sends ? 1 : 0));
        EXPECT_EQ(View().InputText(), c.inputAfter);
        // After a send the input is empty and the table's caret value is a mere filler.
        if (!c.sends) {
            EXPECT_EQ(View().InputSelectionStart(), c.caretAfter);
        }
    }
}

TEST_F(ChatWindowQtTest, ModesSwitchTheHeightByTheBorderDragIgnoresNarrowWidths) {
    CChatDlg& window = Open();
    CChatDlgView& view = View();
    EXPECT_EQ(view.objectName(), "chat-501");
    EXPECT_EQ(view.windowTitle(), QString::fromUtf8("与 阿强 聊天中"));
    EXPECT_TRUE(view.isVisible());
    const QRect chat = view.geometry();
    // Chat mode is 130 pixels taller than message mode, which has the template's own height.
    EXPECT_EQ(chat.size(), QSize(CChatDlg::kTemplateWidth, CChatDlg::kTemplateHeight + 130));
    const int w = chat.width(), h = chat.height();
    EXPECT_TRUE(view.Display()->isVisible());
    // The areas stack without a gap: the display ends at 30 + (h - 210) = h - 180, the strip takes
    // the next 28 rows, and the input begins at h - 152.
    EXPECT_EQ(view.Display()->geometry(), QRect(6, 30, w - 31, h - 210));
    EXPECT_EQ(Input().geometry(), QRect(6, h - 152, w - 13, 112));
    // QRect's bottom() and right() name the last pixel inside, so 1 is added to get the edge
    // itself. The button thus ends 2 pixels above the input.
    EXPECT_EQ(view.Control(CChatDlg::kFontButton)->geometry().bottom() + 1, h - 154);
    EXPECT_EQ(view.Control(CChatDlg::kSend)->geometry().bottomRight() + QPoint(1, 1), QPoint(w - 6, h - 6));
    EXPECT_FALSE(view.Control(CChatDlg::kMessageModeButton)->isVisible());

    // The strip between the panels: above the input in chat mode, under the caption in message mode.
    auto stripAt = [&](int top) {
        // Two samples in column 100 tell where the strip is: its row 14 must match row 14 of the
        // skin bitmap, and row 30, two rows past its 28, must be the white of the input below.
        const QImage shot = view.grab().toImage();
        return shot.pixel(100, top + 14) == CQtSkinBitmaps::Bitmap(196).pixel(0, 14) &&
               shot.pixel(100, top + 30) == qRgb(255, 255, 255);
    };
    EXPECT_TRUE(stripAt(h - 180));
    window.SwitchToMessageMode();
    EXPECT_TRUE(stripAt(28));
    // The window shrinks from below: its top left corner stays and the height loses the 130 pixels
    // of chat mode.
    EXPECT_EQ(view.geometry(), QRect(chat.topLeft(), QSize(w, h - 130)));
    EXPECT_FALSE(view.Display()->isVisible());
    EXPECT_EQ(Input().geometry(), QRect(6, 56, w - 13, h - 130 - 95));
    EXPECT_EQ(view.Control(CChatDlg::kFaceButton)->pos(), QPoint(45, 30));
    window.SwitchToChatMode();
    EXPECT_EQ(view.geometry(), chat);
    EXPECT_TRUE(view.Display()->isVisible());

    // The right border dragged: the new right edge is 3 pixels beyond the cursor.
    const QPoint edge(w - 2, 200);
    // The point w - 2 is near enough to the right edge for the press to start a resize, which the
    // ASSERT confirms before the widths are tried.
    SendMouse(&view, QEvent::MouseMove, edge);
    SendMouse(&view, QEvent::MouseButtonPress, edge, Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(view.Skin()->Resizing());
    const QRect inputBefore = Input().geometry();
    // A width that is too small is ignored without ending the drag: 196 + 3 = 199 changes nothing,
    // and the next move under the same press, 257 + 3 = 260, is taken.
    SendMouse(&view, QEvent::MouseMove, {196, 200}, Qt::NoButton, Qt::LeftButton);  // 199 wide
    EXPECT_EQ(view.geometry(), chat);
    EXPECT_EQ(Input().geometry(), inputBefore);
    SendMouse(&view, QEvent::MouseMove, {257, 200}, Qt::NoButton, Qt::LeftButton);  // 260 wide
    SendMouse(&view, QEvent::MouseButtonRelease, {257, 200}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view.geometry(), QRect(chat.topLeft(), QSize(260, h)));
    // The controls follow the new width: the input is 260 - 13 = 247 wide, and the send button's
    // right edge stands at 260 - 6 = 254.
    EXPECT_EQ(Input().geometry(), QRect(6, h - 152, 247, 112));
    EXPECT_EQ(view.Control(CChatDlg::kSend)->geometry().right() + 1, 254);
}

TEST_F(ChatWindowQtTest, LinesShowInTheDisplayAndClosingEmptiesIt) {
    // A window opened to leave a message starts in message mode with its display hidden, so the
    // arriving line has a mode to switch.
    CChatDlg* window = dlg.ChatWindows().OpenLeaveMessageWindow(kFriend);
    ASSERT_TRUE(window);
    EXPECT_FALSE(View().Display()->isVisible());
    EXPECT_EQ(Arrives(*Im(kFriend, "阿强", "第一句", 1)), DispatchResult::kHandled);
    EXPECT_EQ(window->Mode(), CChatDlg::kChatMode);  // switched before the line is shown
    EXPECT_EQ(View().height(), CChatDlg::kTemplateHeight + 130);
    EXPECT_TRUE(View().Display()->isVisible());
    EXPECT_TRUE(DisplayText(View().Display()).contains(QString::fromUtf8("第一句")));
    // The nickname with two spaces after it does not occur in the message text, so finding it
    // shows that the line got its sender heading.
    EXPECT_TRUE(DisplayText(View().Display()).contains(QString::fromUtf8("阿强  ")));

    // The window takes its text as GBK bytes while the widget holds Unicode; hence the conversion
    // here and none where Input() is read directly.
    View().SetInputText(Utf8ToGbk("写了一半"));
    // Closing hides the window and empties both texts, the half-written one included, but keeps
    // the view object, so View() can still be asked afterwards.
    Click(&View(), CSkinDialog::kCloseId);
    EXPECT_FALSE(View().isVisible());
    EXPECT_TRUE(DisplayText(View().Display()).isEmpty());
    EXPECT_TRUE(Input().toPlainText().isEmpty());

    EXPECT_EQ(&Open(), window);
    EXPECT_TRUE(View().isVisible());
    EXPECT_TRUE(DisplayText(View().Display()).isEmpty());
    // The display is empty by now, so the line found in the viewer can come from the stored
    // records alone.
    Click(&View(), CChatDlg::kHistoryButton);  // the line was recorded as it arrived
    // The viewer fills its page on a tick of the test's loop and not within the click.
    ports.loop.Advance(1);
    EXPECT_TRUE(DisplayText(views.History(kFriend)->Display()).contains(QString::fromUtf8("第一句")));

    ASSERT_NO_FATAL_FAILURE(Activate(&View()));
    QTest::keyClick(&Input(), Qt::Key_Escape);  // cancel: hidden with its viewer
    EXPECT_FALSE(View().isVisible());
    EXPECT_FALSE(views.History(kFriend)->isVisible());
}

TEST_F(ChatWindowQtTest, CharactersGbkLacksAreMarkedInTheInputAndGoAsOneMarkEachOnlyWhenTheUserSaysSo) {
    Open();
    ASSERT_NO_FATAL_FAILURE(Activate(&View()));
    // Both odd characters lie outside the Basic Multilingual Plane and take two QChars each, yet
    // each must get one mark and one "?". The "\n" is there to show the change to "\r\n" in what
    // is sent.
    const QString typed = QString::fromUtf8("第一行\n😀 和 𠀀");
    Input().setPlainText(typed);
    // The question is answered from this value while the click is still being handled, so it has
    // to be set first.
    ports.notices.confirmAnswer = 2;  // cancel: back to editing
    Click(&View(), CChatDlg::kSend);
    // One question covers both characters.
    ASSERT_EQ(ports.notices.confirmations.size(), 1u);
    EXPECT_EQ(GbkToUtf8(ports.notices.confirmations[0]), "消息中标出的字符无法发送，对方将看到“?”，是否仍然发送");
    EXPECT_EQ(Input().toPlainText(), typed);
    const QList<QTextEdit::ExtraSelection> marks = Input().extraSelections();
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[0].cursor.selectedText(), QString::fromUtf8("😀"));
    EXPECT_EQ(marks[1].cursor.selectedText(), QString::fromUtf8("𠀀"));
    EXPECT_EQ(marks[0].format.underlineStyle(), QTextCharFormat::WaveUnderline);
    // Cancelling must leave no trace: nothing pending, nothing in the display, and the typed text
    // unchanged apart from its marks.
    EXPECT_TRUE(dlg.Delivery().PendingMessages().empty());
    EXPECT_FALSE(DisplayText(View().Display()).contains(QString::fromUtf8("第一行")));

    ports.notices.confirmAnswer = 1;  // send anyway
    Click(&View(), CChatDlg::kSend);
    ASSERT_EQ(dlg.Delivery().PendingMessages().size(), 1u);
    EXPECT_EQ(GbkToUtf8(dlg.Delivery().PendingMessages().front()->m_text), "第一行\r\n? 和 ?");
    EXPECT_TRUE(DisplayText(View().Display()).contains(QString::fromUtf8("? 和 ?")));
    EXPECT_TRUE(Input().toPlainText().isEmpty());
    // The marks are kept apart from the text, so emptying the input has to remove them as well.
    EXPECT_TRUE(Input().extraSelections().isEmpty());

    // A lone surrogate (Qt itself would turn it into "?") is one marked character too.
    ports.notices.confirmAnswer = 2;
    // The surrogate is put in as a QChar because UTF-8 has no valid form for it. It stands at
    // position 1, so its mark runs from 1 to 2.
    Input().setPlainText(QString::fromUtf8("a") + QChar(0xD800) + QString::fromUtf8("b"));
    Click(&View(), CChatDlg::kSend);
    ASSERT_EQ(Input().extraSelections().size(), 1);
    EXPECT_EQ(Input().extraSelections()[0].cursor.selectionStart(), 1);
    EXPECT_EQ(Input().extraSelections()[0].cursor.selectionEnd(), 2);

    // A friend's line with a sequence GBK does not have shows one replacement character for it.
    InstantMessage bad{kFriend, kUser, Utf8ToGbk("阿强"), "x\xA2\xA0y\xD6", 0, 0, 0, 180, 1, 4};
    EXPECT_EQ(Arrives(*bad.Encode()), DispatchResult::kHandled);
    // The pair A2 A0 gives one replacement character, not two, and the "y" behind it survives. D6
    // is a lead byte with nothing after it and gets one of its own.
    EXPECT_TRUE(DisplayText(View().Display()).contains(QString::fromUtf8("x\uFFFDy\uFFFD")));
}

TEST_F(ChatWindowQtTest, HistoryViewerDockedUnderTheWindowPagesSearchesAndSaves) {
    // tzset makes the C library take up the changed variable; both are undone at the end because
    // the setting holds for the whole process.
    setenv("TZ", "UTC", 1);
    tzset();
    CChatDlg& window = Open();
    for (int i = 0; i < 25; ++i) window.AddHistoryRecord(kFriend, kUser, Utf8ToGbk("阿强"), "line " + std::to_string(i));
    Click(&View(), CChatDlg::kHistoryButton);
    CHistoryDlgView* viewer = views.History(kFriend);
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->objectName(), "history-501");
    EXPECT_TRUE(viewer->isVisible());
    // Worked out anew at each call, as the chat window moves and changes height below; bottom() +
    // 1 is the first row under it.
    auto docked = [&] {
        const QRect chat = View().geometry();
        return QRect(chat.left(), chat.bottom() + 1, chat.width(), CHistoryDlg::kHeight);
    };
    EXPECT_EQ(viewer->geometry(), docked());
    EXPECT_EQ(viewer->Display()->geometry(), QRect(4, 28, View().width() - 30, 200 - 43));
    EXPECT_EQ(viewer->Control(CHistoryDlg::kNext)->geometry().right() + 1, View().width());

    View().move(View().pos() + QPoint(37, 11));
    QCoreApplication::processEvents();
    EXPECT_EQ(viewer->geometry(), docked());
    // The chat window loses 130 pixels at its lower edge, so the viewer has to move up with it.
    window.SwitchToMessageMode();
    QCoreApplication::processEvents();
    EXPECT_EQ(viewer->geometry(), docked());
    window.SwitchToChatMode();
    QCoreApplication::processEvents();

    CHistoryDlg& history = *viewer->Dlg();
    ports.loop.Advance(1);  // the last page, one tick later
    auto shown = [&] { return DisplayText(viewer->Display()); };
    EXPECT_TRUE(shown().contains("line 24"));
    EXPECT_TRUE(shown().contains("line 5"));
    EXPECT_FALSE(shown().contains("line 4\n"));
    Click(viewer, CHistoryDlg::kPrevious);
    EXPECT_EQ(history.FirstIndex(), 0);
    EXPECT_EQ(history.LastIndex(), 5);
    EXPECT_TRUE(shown().contains("line 0"));
    EXPECT_FALSE(shown().contains("line 6"));
    Click(viewer, CHistoryDlg::kNext);
    EXPECT_EQ(history.FirstIndex(), 6);
    EXPECT_TRUE(shown().contains("line 24"));
    EXPECT_FALSE(shown().contains("line 5\n"));

    viewer->SearchEdit()->setText("LINE 1");
    QTest::keyClick(viewer->SearchEdit(), Qt::Key_Return);
    ports.loop.Advance(1);
    EXPECT_EQ(history.RecordCount(), 11u);  // 1 and 10 to 19
    EXPECT_FALSE(shown().contains("line 2"));

    std::vector<int> menuItems;
    // Stands in for the modal menu: it notes the items offered and returns the copy command as if
    // the user had chosen it.
    viewer->SetMenuRunner([&](const MenuItem& popup, const QPoint&, QWidget*, const SkinMenuOptions&) {
        for (const MenuItem& item : popup.children) menuItems.push_back(item.id);
        return CHistoryDlg::kCopyCommand;
    });
    viewer->Display()->selectAll();
    // Mouse events of a scrolling text widget arrive at its viewport, so the click goes there.
    RightClick(viewer->Display()->viewport());
    // The right click merely sets a flag; the menu opens when the window's timer comes round, so
    // the loop is advanced by that period.
    ports.loop.Advance(CHistoryDlg::kMenuTimerMs);
    EXPECT_EQ(menuItems, std::vector<int>{CHistoryDlg::kCopyCommand});
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("line 19"));

    CTempFolder out;
    // Given without an extension, so that the dialog's default suffix has to supply the ".txt"
    // read back below.
    const std::string path = QDir::cleanPath(QString::fromStdString(out.Path() + "/saved")).toStdString();
    QStringList filters;
    QString suffix;
    // The save dialog is modal: answered from inside its loop once it is up.
    QTimer answer;
    bool answered = false;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // A message box would keep the save waiting for an answer, so it is recorded as a
            // failure and rejected together with the file dialog, which lets the click return.
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                ADD_FAILURE() << box->text().toStdString();  // nothing to ask about: give up the save
                box->reject();
                for (QWidget* other : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QFileDialog*>(other)) QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
            }
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog || !dialog->isVisible() || answered) continue;
            filters = dialog->nameFilters();
            suffix = dialog->defaultSuffix();
            dialog->selectFile(QString::fromStdString(path));
            // Queued, so the dialog closes from its own loop after this handler has returned. It
            // may still be visible at the next timeout, and `answered` keeps it from being filled
            // in twice.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            answered = true;
        }
    });
    // Started before the click, since the click does not return while the dialog is open.
    answer.start(10);
    Click(viewer, CHistoryDlg::kSave);
    answer.stop();
    EXPECT_EQ(filters, QStringList({QString::fromUtf8("文本文件(*.txt)"), "All Files(*.*)"}));
    EXPECT_EQ(suffix, "txt");
    std::ifstream saved(path + ".txt", std::ios::binary);
    std::stringstream bytes;
    bytes << saved.rdbuf();
    EXPECT_NE(bytes.str().find(Utf8ToGbk(" 阿强\r\nline 1\r\n\r\n\r\n")), std::string::npos);
    EXPECT_EQ(bytes.str().find("line 2"), std::string::npos);  // the search result only

    Click(&View(), CChatDlg::kHistoryButton);  // a visible viewer: reloaded and hidden
    EXPECT_FALSE(viewer->isVisible());
    // The reload also drops the search, so the count goes from the 11 matches back to all 25.
    EXPECT_EQ(history.RecordCount(), 25u);
    unsetenv("TZ");
    tzset();
}

TEST_F(ChatWindowQtTest, ContextMenusComeFromMenu215WithTheirEnabledRules) {
    Open();
    ASSERT_NO_FATAL_FAILURE(Activate(&View()));
    // Gives the display some text, without which nothing could be selected or copied.
    EXPECT_EQ(Arrives(*Im(kFriend, "阿强", "可以复制的话", 1)), DispatchResult::kHandled);
    struct Shown {
        std::vector<int> items;
        std::set<int> disabled;
    };
    std::vector<Shown> menus;
    int choice = 0;
    // Holds `choice` by reference, so later steps can pick another command without a new runner; 0
    // stands for no choice.
    View().SetMenuRunner([&](const MenuItem& popup, const QPoint&, QWidget* owner, const SkinMenuOptions& options) {
        EXPECT_EQ(owner, &View());
        Shown s;
        for (const MenuItem& item : popup.children) s.items.push_back(item.id);
        s.disabled = options.disabled;
        menus.push_back(s);
        return choice;
    });
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard is shared by the whole process and may hold text from an earlier test, which
    // would enable Paste in the third case.
    clipboard->clear();

    struct Case {
        const char* what;
        std::function<void()> prepare;
        QWidget* surface;
        std::vector<int> items;
        std::set<int> disabled;
    };
    QWidget* display = View().Display()->viewport();
    QWidget* input = Input().viewport();
    // The rows run in order and build on each other: the last selects the "abc" set by the third.
    // In the third, cut and copy are disabled for lack of a selection, although the input holds
    // text, and paste for lack of clipboard text.
    const Case cases[] = {
        {"display without a selection", [] {}, display, {CChatDlg::kDisplayCopy}, {CChatDlg::kDisplayCopy}},
        {"display with a selection", [&] { View().Display()->selectAll(); }, display, {CChatDlg::kDisplayCopy}, {}},
        {"input empty, clipboard empty", [&] { View().SetInputText("abc"); }, input,
         {CChatDlg::kInputCut, CChatDlg::kInputCopy, CChatDlg::kInputPaste},
         {CChatDlg::kInputCut, CChatDlg::kInputCopy, CChatDlg::kInputPaste}},
        {"input selection, clipboard text", [&] {
             clipboard->setText("xyz");
             Input().selectAll();
         },
         input, {CChatDlg::kInputCut, CChatDlg::kInputCopy, CChatDlg::kInputPaste}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        menus.clear();
        c.prepare();
        RightClick(c.surface);
        ports.loop.Advance(CChatDlg::kMenuTimerMs);
        ASSERT_EQ(menus.size(), 1u);
        EXPECT_EQ(menus[0].items, c.items);
        EXPECT_EQ(menus[0].disabled, c.disabled);
        ports.loop.Advance(CChatDlg::kMenuTimerMs);
        EXPECT_EQ(menus.size(), 1u);  // the flag was taken
    }

    // Chosen commands act on the controls; one flag per tick, the display's first.
    View().Display()->selectAll();
    View().SetInputText("abc");
    Input().selectAll();
    choice = CChatDlg::kDisplayCopy;
    menus.clear();
    // The input is clicked first and yet its menu comes second, which shows that the window's own
    // order decides and not that of the clicks.
    RightClick(input);
    RightClick(display);
    ports.loop.Advance(CChatDlg::kMenuTimerMs);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].items, std::vector<int>{CChatDlg::kDisplayCopy});
    EXPECT_TRUE(clipboard->text().contains(QString::fromUtf8("可以复制的话")));
    // Changed between the two ticks, so the input's menu, still waiting, gets Paste and puts in
    // what the display's Copy left on the clipboard.
    choice = CChatDlg::kInputPaste;
    ports.loop.Advance(CChatDlg::kMenuTimerMs);
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[1].items.size(), 3u);
    EXPECT_TRUE(Input().toPlainText().contains(QString::fromUtf8("可以复制的话")));
    EXPECT_FALSE(Input().toPlainText().contains("abc"));  // the selection was replaced
}

// Runs `answer` on the first visible top-level widget of type T once it is up (from inside its modal loop).
template <class T>
class CAnswerWhenShown {
public:
    explicit CAnswerWhenShown(std::function<void(T&)> answer) : m_answer(std::move(answer)) {
        // The timer keeps firing inside a modal loop, which is how the answer gets in while the
        // click that opened the dialog is still waiting. The timer is a member, so the connection
        // ends with this object.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                T* t = qobject_cast<T*>(w);
                if (!t || !t->isVisible() || m_done) continue;
                // Set before the call, since the answer may run events and let the timer in again.
                m_done = true;
                m_answer(*t);
            }
        });
        m_timer.start(10);
    }
    // False after the click when no such widget came up, so the tests assert it before they look
    // at the result.
    bool Done() const { return m_done; }

private:
    std::function<void(T&)> m_answer;
    QTimer m_timer;
    bool m_done = false;
};

TEST_F(ChatWindowQtTest, PickerButtonsTypeTheChosenCodeAndSetTheStyleOfWhatIsSent) {
    CChatDlg& window = Open();
    ASSERT_NO_FATAL_FAILURE(Activate(&View()));
    View().SetInputText("hi ");
    View().SetInputCaret(3);
    {
        // The braces end the helper, and its timer with it, before the next dialog is opened.
        CAnswerWhenShown<CPicPopupView> pick([](CPicPopupView& popup) {
            QTest::keyClick(&popup, Qt::Key_Right);
            QTest::keyClick(&popup, Qt::Key_Return);
        });
        Click(&View(), CChatDlg::kFaceButton);
        ASSERT_TRUE(pick.Done());
    }
    const std::string typed = View().InputText();
    ASSERT_EQ(typed.rfind("hi ", 0), 0u) << typed;
    const CFaceCatalog& catalog = ProgramFaces().Catalog();
    bool isCode = false;
    // Which picture the keys reach is left open: any code of the catalog passes, provided it
    // directly follows "hi ".
    for (int i = 0; i < catalog.EntryCount(); ++i) isCode |= typed == "hi " + catalog.Entry(i).m_code;
    EXPECT_TRUE(isCode) << typed;
    EXPECT_TRUE(View().InputHasFocus());

    {
        CAnswerWhenShown<CFontDlgView> choose([](CFontDlgView& font) {
            font.SizeList()->setCurrentIndex(1);  // "大"
            for (CSkinButtonView* b : font.findChildren<CSkinButtonView*>())
                if (b->Id() == CFontDlg::kOk) b->click();
        });
        Click(&View(), CChatDlg::kFontButton);
        ASSERT_TRUE(choose.Done());
    }
    EXPECT_EQ(window.OwnStyle().m_height, CChatDlg::kOwnHeightLarge);
    // The input has the focus again (not the font button, where a space would open the dialog again), so
    // the next key is typed once the window is active again.
    ASSERT_EQ(View().focusWidget(), &Input());
    ASSERT_NO_FATAL_FAILURE(Activate(&View()));
    ASSERT_TRUE(View().InputHasFocus());
    ASSERT_EQ(QApplication::focusWidget(), &Input());
    const std::string before = View().InputText();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space, Qt::NoModifier);
    EXPECT_EQ(View().InputText(), before + " ");
    // Drops what was sent so far, so that the one message code expected below belongs to this
    // send.
    toServer.clear();
    window.SendCurrentText();
    Tick(3);
    ASSERT_EQ(Codes(toServer), std::vector<uint32_t>{msgcode::kInstantMessage});
    // Read from the encoded message, which shows that the chosen size reaches the friend and not
    // just the window's own style.
    EXPECT_EQ(InstantMessage::Decode(*toServer[0]).m_textHeight, CChatDlg::kOwnHeightLarge);
}

TEST_F(ChatWindowQtTest, ChosenEmoticonCodeReplacesTheSelectionAsOneUndoStep) {
    Open();
    View().SetInputText("abc");
    QTextCursor cursor = Input().textCursor();
    // The first call moves the anchor along and the second leaves it behind, which selects the "b"
    // alone.
    cursor.setPosition(1);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    Input().setTextCursor(cursor);
    View().InsertFaceCode("/wx");
    EXPECT_EQ(View().InputText(), "a/wxc");
    // The caret ends up behind the code: 1 + 3 characters = 4.
    EXPECT_EQ(View().InputSelectionStart(), 4);
    // Were the removal and the insertion two steps, a single undo would leave "ac".
    Input().undo();
    EXPECT_EQ(View().InputText(), "abc");
}

}  // namespace
}  // namespace zq::test
