#include "protocol/hall_dispatcher.h"

#include "protocol/messages.h"

namespace zq {

DispatchResult CHallDispatcher::Dispatch(CPackage& frame) {
    try {
        const uint32_t code = frame.Code();
        // Codes the client itself sends (601 echoed back, say) mean nothing coming from the hall.
        if (!IsFromHallCode(code)) return DispatchResult::kIgnored;
        const auto it = m_handlers.find(code);
        if (it == m_handlers.end() || !it->second) return DispatchResult::kIgnored;
        it->second(frame);
        return DispatchResult::kHandled;
    } catch (...) {
        return DispatchResult::kFailed;
    }
}

}  // namespace zq
