#pragma once
// Every port of CMainDlg as a recording fake, with the real BSD sockets on loopback, for in-process tests
// of the core: `CMainDlgPorts ports; CMainDlg dlg{ports.Ports()};`.

#include <iostream>
#include <memory>
#include <ostream>
#include <string>

#include "client/hall_event.h"
#include "client/main_dlg.h"
#include "platform/bsd_datagram_socket.h"
#include "platform/bsd_stream_socket.h"
#include "protocol/messages.h"
#include "support/manual_event_loop.h"
#include "support/recording_chat_views.h"
#include "support/recording_main_window.h"
#include "support/recording_notices.h"
#include "support/recording_request_views.h"
#include "support/recording_shell_ports.h"
#include "support/recording_shell_views.h"
#include "support/recording_tree_view.h"

namespace zq::test {

struct CMainDlgPorts {
    CManualEventLoop loop;
    CRecordingNotices notices;
    CRecordingMainWindow window;
    CBsdStreamSocket streams{loop};
    CBsdDatagramSocketPort datagrams;
    CRecordingDialogs dialogs;
    CRecordingShell shell;
    CRecordingTray tray;
    CRecordingHotKeys hotKeys;
    CRecordingSound sound;
    CRecordingTreeView treeView;
    CRecordingChatViews chatViews;
    CRecordingRequestViews requestViews;
    CRecordingShellViews shellViews;

    CMainDlg::Ports Ports() {
        return {loop,
                notices,
                window,
                streams,
                datagrams,
                dialogs,
                shell,
                tray,
                hotKeys,
                sound,
                {treeView, chatViews, requestViews, shellViews}};
    }
};

// Start-up with its console lines kept in `diagnostics` instead of the test's output.
inline void StartQuietly(CMainDlg& dlg, std::ostream& diagnostics) {
    std::streambuf* old = std::cout.rdbuf(diagnostics.rdbuf());
    dlg.OnInitDialog();
    std::cout.rdbuf(old);
}

// The hall's HallHello as the hall link hands it to the client.
inline void SendHallHello(CMainDlg& dlg, int32_t userId, int32_t ticket, const std::string& password) {
    auto event = std::make_unique<HallEvent>();
    event->m_kind = HallEvent::Kind::kData;
    auto frame = HallHelloFromHall{userId, ticket, password}.Encode();
    const uint8_t* bytes = frame->Finish();
    event->m_data.assign(bytes, bytes + frame->Length());
    dlg.OnHallEvent(std::move(event));
}

}  // namespace zq::test
