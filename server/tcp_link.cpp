#include "server/tcp_link.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "server/stranger_book.h"

namespace zq::server {

namespace {
// Little-endian on any host and without alignment needs: the bytes 10 01 00 00 (hex) give 0x110,
// which is 272.
uint32_t LoadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// Reads per readiness, so one busy client cannot starve the others.
constexpr int kMaxReadsPerEvent = 8;
constexpr size_t kReadChunk = 16 * 1024;
}  // namespace

CTcpLink::CTcpLink(IEventLoop& loop, int fd, std::string remoteAddress, int remotePort, FrameFn onFrame,
                   ClosedFn onClosed)
    : m_loop(loop),
      m_fd(fd),
      m_remoteAddress(std::move(remoteAddress)),
      m_remotePort(remotePort),
      m_onFrame(std::move(onFrame)),
      m_onClosed(std::move(onClosed)) {
    UpdateWatch();
}

CTcpLink::~CTcpLink() {
    if (m_fd >= 0) {
        m_loop.UnwatchFd(m_fd);
        ::close(m_fd);
    }
}

void CTcpLink::UpdateWatch() {
    // Write readiness is requested only while bytes wait, because an idle socket is nearly always
    // writable and could wake the loop for nothing.
    m_watchingWrite = m_outSent < m_out.size();
    m_loop.WatchFd(m_fd, true, m_watchingWrite, [this](bool r, bool w) { OnReady(r, w); });
}

void CTcpLink::OnReady(bool readable, bool writable) {
    if (m_closing) return;
    if (writable) WriteQueued();
    if (readable && !m_closing) ReadAll();
}

void CTcpLink::ReadAll() {
    static thread_local uint8_t chunk[kReadChunk];
    for (int i = 0; i < kMaxReadsPerEvent && !m_closing; ++i) {
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n == 0) return Close();
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            return Close();
        }
        // Whole frames straight from the chunk when nothing is pending; the rest is kept.
        const uint8_t* data = chunk;
        size_t size = size_t(n);
        if (!m_in.empty()) {
            m_in.insert(m_in.end(), chunk, chunk + n);
            data = m_in.data();
            size = m_in.size();
        }
        size_t offset = 0;
        while (size - offset >= kFrameHeaderSize && !m_closing) {
            const uint32_t length = LoadU32(data + offset);
            // Before a login only a LoginRequest is of use: nobody can make the server hold more.
            const uint32_t limit = m_userId ? kMaxTcpFrame : kMaxStrangerTcpFrame;
            if (length < kFrameHeaderSize || length > limit) return Close();
            if (size - offset < length) break;
            std::unique_ptr<CPackage> frame = CPackage::FromBytes(data + offset, length);
            offset += length;
            if (frame) m_onFrame(*this, *frame);
        }
        if (m_closing) return;
        if (data == chunk) {
            m_in.assign(chunk + offset, chunk + size);
        } else if (offset > 0) {
            m_in.erase(m_in.begin(), m_in.begin() + long(offset));
        }
        if (m_in.empty()) {
            std::vector<uint8_t>().swap(m_in);
        } else if (m_userId == 0 && m_in.capacity() > kMaxStrangerTcpFrame) {
            m_in.shrink_to_fit();  // a read chunk passed through; a stranger keeps only its partial frame
        }
        if (size_t(n) < sizeof chunk) return;  // the socket is drained
    }
}

size_t CTcpLink::SendRoom() const {
    // Paced frames leave half the output bound to the frames sent straight.
    constexpr size_t kPacedOutput = kMaxTcpOutput / 2;
    const size_t queued = m_out.size() - m_outSent;
    return m_closing || queued >= kPacedOutput ? 0 : kPacedOutput - queued;
}

void CTcpLink::SendFrame(const uint8_t* frame, size_t length) {
    if (m_closing) return;
    m_bytesHanded += length;
    size_t sent = 0;
    if (m_outSent == m_out.size()) {
        while (sent < length) {
            const ssize_t n = ::send(m_fd, frame + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) break;
                return Close();
            }
            sent += size_t(n);
            m_bytesWritten += uint64_t(n);
        }
        if (sent == length) return;
        m_out.clear();
        m_outSent = 0;
    }
    // A receiver that does not read cannot grow the server: past the bound the link is lost.
    if (m_out.size() - m_outSent + (length - sent) > kMaxTcpOutput) return Close();
    m_out.insert(m_out.end(), frame + sent, frame + length);
    if (!m_watchingWrite) UpdateWatch();
}

void CTcpLink::WriteQueued() {
    while (m_outSent < m_out.size()) {
        const ssize_t n = ::send(m_fd, m_out.data() + m_outSent, m_out.size() - m_outSent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            return Close();
        }
        m_outSent += size_t(n);
        m_bytesWritten += uint64_t(n);
    }
    std::vector<uint8_t>().swap(m_out);
    m_outSent = 0;
    UpdateWatch();
    if (m_onRoom) m_onRoom(*this);
}

void CTcpLink::Close() {
    if (m_closing) return;
    // Set before the callback, so a nested Close returns at once and m_onClosed runs a single
    // time.
    m_closing = true;
    m_loop.UnwatchFd(m_fd);
    ::shutdown(m_fd, SHUT_RDWR);
    // The owner destroys the link later, outside whatever call stack brought us here.
    m_onClosed(*this);
}

}  // namespace zq::server
