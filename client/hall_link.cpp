#include "client/hall_link.h"

namespace zq {

CHallIPCHandler::CHallIPCHandler(IEventLoop& loop) : m_interface(CIPCInterface::CreateInstance()), m_loop(loop) {}

CHallIPCHandler::~CHallIPCHandler() {
    m_alive->store(false);
    // No callback runs after Release returns.
    if (m_interface) m_interface->Release();
}

bool CHallIPCHandler::Open() {
    return m_interface && m_interface->OpenChannel(this, 0, kHallChannelName, kHallMaxFrame);
}

bool CHallIPCHandler::SendData(const uint8_t* data, size_t length) {
    return m_interface && m_interface->SendData(data, length);
}

void CHallIPCHandler::PostEvent(std::unique_ptr<HallEvent> event) {
    // The record travels in the posted task and is freed by the main window after handling.
    std::shared_ptr<HallEvent> record(event.release());
    auto alive = m_alive;
    m_loop.Post([this, alive, record] {
        if (!alive->load() || !m_owner) return;
        m_owner(std::make_unique<HallEvent>(std::move(*record)));
    });
}

void CHallIPCHandler::OnData(const uint8_t* data, size_t length) {
    auto event = std::make_unique<HallEvent>();
    event->m_kind = HallEvent::Kind::kData;
    event->m_data.assign(data, data + length);  // the library's buffer is not used after we return
    PostEvent(std::move(event));
}

void CHallIPCHandler::OnClose() {
    auto event = std::make_unique<HallEvent>();
    event->m_kind = HallEvent::Kind::kClose;
    PostEvent(std::move(event));
}

void CHallIPCHandler::OnOpen() {
    auto event = std::make_unique<HallEvent>();
    event->m_kind = HallEvent::Kind::kOpen;
    PostEvent(std::move(event));
}

}  // namespace zq
