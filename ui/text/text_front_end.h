#pragma once
#include <memory>

#include "core/main_dlg.h"
#include "platform/bsd_stream_socket.h"
#include "ui/text/answerer.h"
#include "ui/text/command_interpreter.h"
#include "ui/text/console_printer.h"
#include "ui/text/scaled_event_loop.h"
#include "ui/text/terminal.h"
#include "ui/text/text_dialog_port.h"
#include "ui/text/text_friend_tree_view.h"
#include "ui/text/text_hot_key_port.h"
#include "ui/text/text_main_window.h"
#include "ui/text/text_notice_port.h"
#include "ui/text/text_shell_port.h"
#include "ui/text/text_sound_port.h"
#include "ui/text/text_tray_port.h"
#include "ui/text/text_chat_views.h"
#include "ui/text/text_request_views.h"
#include "ui/text/text_shell_views.h"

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
