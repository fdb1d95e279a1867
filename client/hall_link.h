#pragma once
// CHallIPCHandler: the client's side of the hall link. The library calls it on its own reader thread; it
// only copies what arrived into a HallEvent and posts it to the main window's loop (WM_HALL_EVENT).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/hall_event.h"
#include "core/package.h"
#include "core/ports/event_loop.h"
#include "platform/hallipc/ipc_handler.h"
#include "platform/hallipc/ipc_interface.h"

namespace zq {

inline constexpr const char* kHallChannelName = "zq";
inline constexpr uint32_t kHallMaxFrame = 0x10000;

class CHallIPCHandler : public CIPCHandler {
public:
    using Owner = std::function<void(std::unique_ptr<HallEvent>)>;

    // Creates the library instance (owned; released with the handler).
    explicit CHallIPCHandler(IEventLoop& loop);
    ~CHallIPCHandler() override;
    CHallIPCHandler(const CHallIPCHandler&) = delete;
    CHallIPCHandler& operator=(const CHallIPCHandler&) = delete;

    // Set just before Open: where posted events go (the main window's WM_HALL_EVENT entry point).
    void SetOwner(Owner owner) { m_owner = std::move(owner); }
    // OpenChannel(handler, 0, "zq", 0x10000).
    bool Open();
    // One finished frame; the result is not examined by the client.
    bool SendData(const uint8_t* data, size_t length);

    void OnData(const uint8_t* data, size_t length) override;
    void OnClose() override;
    void OnOpen() override;

private:
    void PostEvent(std::unique_ptr<HallEvent> event);

    CIPCInterface* m_interface;
    Owner m_owner;
    IEventLoop& m_loop;
    // Posted events that arrive after the handler is gone are dropped.
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace zq
