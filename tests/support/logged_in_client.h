#pragma once
// A real CMainDlg with recording ports, logged in: a scripted HTTP server hands out the server list, a UDP
// channel in the test plays the friend server, and the real hall library plays the hall. Frames the client
// sends to either are kept, decoded by the test. Time is the manual loop's.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "client/main_dlg.h"
#include "platform/hallipc/ipc_hall.h"
#include "protocol/messages.h"
#include "support/main_dlg_ports.h"
#include "support/scripted_http_server.h"
#include "support/temp_folder.h"

namespace zq::test {

class CLoggedInClient {
public:
    static constexpr int32_t kUser = 12345;

    // Before Login: files of the user's folder (setting.ini, friend.txt, ...) may be written into Folder().
    CLoggedInClient();
    ~CLoggedInClient();

    // Before Login: the main window's port the client gets instead of the recording one (a real window).
    void UseWindow(IMainWindowPort& window) { m_window = &window; }

    // Hands the user over through the hall and logs in with `reply` (user and list folder default to kUser).
    // The views of the areas are set first, as the main window's owner does.
    void Login(LoginReply reply);
    void Login() { Login(LoginReply{}); }

    // One frame from the server or from the hall; the client handles it before this returns.
    void ServerSends(CPackage& frame);
    void HallSends(CPackage& frame);
    // Lets the client's frames reach the server and the hall.
    void Pump();

    // What the client sent since the last Take, oldest first.
    std::vector<std::unique_ptr<CPackage>> TakeServerFrames();
    std::vector<std::unique_ptr<CPackage>> TakeHallFrames();
    // Codes of the frames Take would return, without taking them.
    std::vector<uint32_t> ServerCodes();
    std::vector<uint32_t> HallCodes();
    void Clear();

    const CTempFolder& Folder() const { return m_folder; }
    // A file of the user's folder (created when missing), before Login.
    void WriteUserFile(const std::string& name, const std::string& content) const;
    std::string UserFile(const std::string& name) const { return m_folder.Read(std::to_string(kUser) + "/" + name); }

    CMainDlgPorts& Ports() { return *m_ports; }
    CMainDlg& Dlg() { return *m_dlg; }

private:
    void Tick();
    void Drain();

    CTempFolder m_folder;
    CTempFolder m_config;
    CScopedEnv m_programFolder{"ZQ_PROGRAM_FOLDER", m_folder.Path()};
    CScopedEnv m_configHome{"XDG_CONFIG_HOME", m_config.Path()};
    CScopedEnv m_runtimeDir{"ZQ_RUNTIME_DIR", m_config.Path()};
    CBsdDatagramSocketPort m_serverPort;
    CUdpChannel m_server{m_serverPort};
    uint32_t m_serverClock = 0;
    std::unique_ptr<CScriptedHttpServer> m_http;
    std::unique_ptr<CMainDlgPorts> m_ports;
    std::unique_ptr<CMainDlg> m_dlg;
    IMainWindowPort* m_window = nullptr;
    CIPCHall m_hall;
    std::vector<std::unique_ptr<CPackage>> m_serverFrames;
    std::vector<std::unique_ptr<CPackage>> m_hallFrames;
};

// The first frame of `frames` with `code`, decoded; fails the test when there is none.
template <class Body>
Body First(const std::vector<std::unique_ptr<CPackage>>& frames) {
    for (const auto& f : frames)
        if (f->Code() == Body::kCode) return Body::Decode(*f);
    ADD_FAILURE() << "no frame with code " << Body::kCode;
    return Body{};
}

}  // namespace zq::test
