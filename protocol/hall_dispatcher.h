#pragma once
#include <cstdint>
#include <functional>
#include <map>

#include "core/package.h"
#include "protocol/dispatcher.h"

namespace zq {

// The dispatcher of the hall link: the codes the hall sends go straight to their handlers, without the
// recording, filter, sound and queue steps of the server link. Other codes are ignored.
class CHallDispatcher {
public:
    using Handler = std::function<void(CPackage& frame)>;

    void Register(uint32_t code, Handler handler) { m_handlers[code] = std::move(handler); }
    // Inside one catch-all, as on the server link.
    DispatchResult Dispatch(CPackage& frame);

private:
    std::map<uint32_t, Handler> m_handlers;
};

}  // namespace zq
