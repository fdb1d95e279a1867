#include "frontends/text/text_front_end.h"

#include <cstdio>
#include <iostream>

#include "platform/bsd_datagram_socket.h"
#include "frontends/text/buddy_commands.h"

namespace zq::text {

CTextFrontEnd::CTextFrontEnd(AnswerMode answers, uint32_t timeScale)
    : m_loop(timeScale),
      m_answerer(answers, m_loop, m_printer),
      m_notices(m_printer, m_answerer),
      m_window(m_printer),
      m_streams(m_loop),
      m_dialogs(m_printer, m_answerer),
      m_shell(m_printer),
      m_tray(m_printer),
      m_hotKeys(m_printer),
      m_sound(m_printer),
      m_treeView(m_printer),
      m_chatViews(m_printer),
      m_requestViews(m_printer),
      m_shellViews(m_printer, &m_answerer) {}

CTextFrontEnd::~CTextFrontEnd() {
    m_terminal.Unwatch();
    m_loop.WatchTimers(nullptr, nullptr);
    m_tray.Attach(nullptr);
    m_treeView.SetTree(nullptr);
    m_commands.reset();
    m_dlg.reset();  // releases the hall link and closes the server connection
}

int CTextFrontEnd::Run() {
    // Before any thread starts (the hall link's reader), so that the signals reach the signalfd only.
    if (!m_terminal.BlockQuitSignals()) std::fputs("zq-text: cannot read SIGTERM/SIGINT through a signalfd\n", stderr);
    CTerminal::LineBufferOutput();
    // The core's trace output (the configuration download writes to std::cout) goes to standard error:
    // standard output carries only the lines of the printer.
    std::streambuf* const coutBuffer = std::cout.rdbuf(std::cerr.rdbuf());

    const CMainDlg::Ports ports{m_loop,    m_notices, m_window, m_streams, CBsdDatagramSocketPort::Instance(),
                                m_dialogs, m_shell,   m_tray,   m_hotKeys, m_sound,
                                {m_treeView, m_chatViews, m_requestViews, m_shellViews}};
    m_dlg = std::make_unique<CMainDlg>(ports);
    m_commands = std::make_unique<CCommandInterpreter>(*m_dlg, m_window, m_printer);
    AddListCommands(*m_commands, *m_dlg, m_printer);
    AddRequestCommands(*m_commands, *m_dlg, m_printer);
    AddChatCommands(*m_commands, *m_dlg, m_printer);
    AddSettingsCommands(*m_commands, *m_dlg, m_printer);
    m_tray.Attach(&m_dlg->Tray());
    m_treeView.SetTree(&m_dlg->Tree());
    m_loop.WatchTimers(&m_dlg->Tray(), [this](int id, std::optional<uint32_t> period) { m_tray.OnTrayTimer(id, period); });
    m_window.SetCaptionSource([this] { return m_dlg->CaptionText(); });
    // Posted: the window may be destroyed from inside a handler of the core, which must finish first.
    m_window.SetOnDestroy([this] {
        m_loop.Post([this] {
            m_dlg->OnDestroy();
            m_loop.Quit(0);
        });
    });
    m_terminal.Watch(
        m_loop,
        [this] {
            if (m_window.Destroyed())
                m_loop.Quit(0);
            else
                m_dlg->OnQuitClient();
        },
        [this](const std::string& line) { OnLine(line); }, [this] { OnInputEnded(); });

    m_dlg->OnInitDialog();
    m_window.RepaintCaption();
    // The window's first show, which the core turns into hiding it.
    if (m_dlg->OnShowRequest()) m_window.ShowNormal();
    const int code = m_loop.Run();
    std::cout.rdbuf(coutBuffer);
    return code;
}

void CTextFrontEnd::OnLine(const std::string& line) {
    if (m_answerer.Waiting()) {
        m_answerer.TakeLine(line);
        return;
    }
    if (!m_window.Destroyed()) m_commands->Execute(line);
}

void CTextFrontEnd::OnInputEnded() {
    // The client keeps running until a signal or the core ends it; questions from now on take cancel.
    m_answerer.InputEnded();
    m_printer.InputEnded();
}

}  // namespace zq::text
