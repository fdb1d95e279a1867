#pragma once
// Every port of CMainDlg as a recording fake, with the real BSD sockets on loopback, for in-process tests
// of the core: `CMainDlgPorts ports; CMainDlg dlg{ports.Ports()};`.

#include "client/main_dlg.h"
#include "platform/bsd_datagram_socket.h"
#include "platform/bsd_stream_socket.h"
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
        return {loop,  notices, window,  streams, datagrams, dialogs, shell,
                tray,  hotKeys, sound,   {treeView, chatViews, requestViews, shellViews}};
    }
};

}  // namespace zq::test
