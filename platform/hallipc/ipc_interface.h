#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/hallipc/ipc_handler.h"

namespace zq {

// The client's end of the hall link (what IPC_VC6.dll exported), on a Unix-domain SOCK_SEQPACKET socket.
// OpenChannel listens at <dir>/zq-hall-<name>.sock (<dir>: $ZQ_RUNTIME_DIR, else $XDG_RUNTIME_DIR, else
// /tmp/zq-<uid>, see hall_socket_path.h) and starts the reader thread; one hall at a time may connect, and only
// a hall of the same uid. Each datagram is one frame. The instance owns its reader thread, the listening socket
// and the socket file: Release stops the thread (no callback runs after it returns) and removes the file.
//
// A lock file beside the socket (`….sock.lock`, flock) marks a live channel, so a second client fails at once
// without connecting to the first one (which would look like a hall coming and going to it).
class CIPCInterface {
public:
    static CIPCInterface* CreateInstance();
    void Release();  // deletes the instance; never from inside one of its own callbacks

    CIPCInterface(const CIPCInterface&) = delete;
    CIPCInterface& operator=(const CIPCInterface&) = delete;

    // Slot 1. The client calls OpenChannel(handler, 0, "zq", 0x10000): `maxFrame` bounds a frame both ways.
    // False when the folder, the lock or the socket cannot be had, when another client holds the channel, or when
    // the channel is open already; the reason is in LastError() and on standard error.
    virtual bool OpenChannel(CIPCHandler* handler, int reserved, const std::string& name, uint32_t maxFrame);
    // Slot 2. One whole frame as one datagram, from any thread; never waits. A frame the hall cannot take now
    // is queued (256 KiB at most) and sent in order once it reads again. False without a hall, for a frame
    // above `maxFrame`, or when the queue is full: the frame is then dropped and counted, with one warning on
    // standard error per run of drops.
    virtual bool SendData(const uint8_t* data, size_t length);
    // Slot 3: not used by the client; does nothing.
    virtual void Unused();

    const std::string& LastError() const { return m_lastError; }    // of the last failed OpenChannel
    size_t DroppedFrames() const;  // frames SendData dropped for a full queue since OpenChannel
    const std::string& SocketPath() const { return m_socketPath; }  // empty until OpenChannel succeeded

protected:
    CIPCInterface();
    virtual ~CIPCInterface();  // slot 4; reached through Release

private:
    class CReader;
    bool Fail(std::string error);

    std::unique_ptr<CReader> m_reader;  // present while the channel is open
    std::string m_lastError;
    std::string m_socketPath;
};

}  // namespace zq
