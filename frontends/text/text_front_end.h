#pragma once
#include <memory>

#include "client/main_dlg.h"
#include "platform/bsd_stream_socket.h"
#include "frontends/text/answerer.h"
#include "frontends/text/command_interpreter.h"
#include "frontends/text/console_printer.h"
#include "frontends/text/scaled_event_loop.h"
#include "frontends/text/terminal.h"
#include "frontends/text/text_dialog_port.h"
#include "frontends/text/text_friend_tree_view.h"
#include "frontends/text/text_hot_key_port.h"
#include "frontends/text/text_main_window.h"
#include "frontends/text/text_notice_port.h"
#include "frontends/text/text_shell_port.h"
#include "frontends/text/text_sound_port.h"
#include "frontends/text/text_tray_port.h"
#include "frontends/text/text_chat_views.h"
#include "frontends/text/text_request_views.h"
#include "frontends/text/text_shell_views.h"

namespace zq::text {

// zq-text: the core in the poll loop, its ports as printed lines, commands from standard input. Owns every
// part; the core object is made last and goes first.
class CTextFrontEnd {
public:
    CTextFrontEnd(AnswerMode answers, uint32_t timeScale);
    ~CTextFrontEnd();
    CTextFrontEnd(const CTextFrontEnd&) = delete;
    CTextFrontEnd& operator=(const CTextFrontEnd&) = delete;

    // Start-up, the loop until the window is destroyed, the tear-down; the process's exit code.
    int Run();

private:
    void OnLine(const std::string& line);
    void OnInputEnded();

    CTerminal m_terminal;
    CScaledEventLoop m_loop;
    CConsolePrinter m_printer;
    CAnswerer m_answerer;
    CTextNoticePort m_notices;
    CTextMainWindow m_window;
    CBsdStreamSocket m_streams;
    CTextDialogPort m_dialogs;
    CTextShellPort m_shell;
    CTextTrayPort m_tray;
    CTextHotKeyPort m_hotKeys;
    CTextSoundPort m_sound;
    CTextFriendTreeView m_treeView;
    CTextChatViews m_chatViews;
    CTextRequestViews m_requestViews;
    CTextShellViews m_shellViews;
    std::unique_ptr<CMainDlg> m_dlg;
    std::unique_ptr<CCommandInterpreter> m_commands;
};

}  // namespace zq::text
