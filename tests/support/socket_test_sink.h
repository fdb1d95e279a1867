#pragma once
#include <memory>
#include <string>
#include <vector>

#include "transport/client_socket.h"

namespace zq::test {

// The main window as the TCP connection sees it: records every event and, like the window, runs
// the frame assembly on a readable event of the current handle.
class CSocketTestSink : public IClientSocketSink {
public:
    struct Event {
        SocketHandle handle;
        int event;
        int error;
    };
    struct Frame {
        ClientPackageRecord record;
        std::unique_ptr<CPackage> frame;
    };

    CClientSocket* socket = nullptr;
    bool receiveOnReadable = true;
    std::vector<Event> events;
    std::vector<Frame> frames;
    int receiveFailures = 0;

    void OnClientSocket(SocketHandle handle, int event, int error) override {
        events.push_back({handle, event, error});
        if (event == kFdRead && receiveOnReadable && socket && handle == socket->Handle() &&
            socket->ReceiveFrame() == CClientSocket::ReceiveResult::kFailed)
            ++receiveFailures;
    }
    void OnClientPackage(const ClientPackageRecord& record, std::unique_ptr<CPackage> frame) override {
        frames.push_back({record, std::move(frame)});
    }

    int Count(int event) const {
        int n = 0;
        for (const auto& e : events) n += e.event == event;
        return n;
    }
    const Event* Last(int event) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->event == event) return &*it;
        return nullptr;
    }
};

}  // namespace zq::test
