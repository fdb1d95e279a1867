#pragma once
#include <cstddef>
#include <cstdint>

namespace zq {

// The callbacks of the hall link (the class IPC_VC6.dll declares; the client derives CHallIPCHandler from it).
// Slot order as the system has it: the virtual destructor, then OnData, OnClose, OnOpen.
// All three run on the link's own reader thread, never on the caller's; `data` is valid only during the call.
class CIPCHandler {
public:
    CIPCHandler() = default;
    CIPCHandler(const CIPCHandler&) = default;
    CIPCHandler& operator=(const CIPCHandler&) = default;
    virtual ~CIPCHandler() = default;

    virtual void OnData(const uint8_t* data, size_t length) = 0;  // exactly one whole frame
    virtual void OnClose() = 0;                                   // the hall went away
    virtual void OnOpen() = 0;                                    // a hall connected
};

}  // namespace zq
