#pragma once
// Shared by the UDP channel tests: one channel end driven like the client's channel tick, and frame and
// datagram builders.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "core/package.h"
#include "platform/bsd_datagram_socket.h"
#include "transport/udp_channel.h"
#include "support/raw_udp_socket.h"

namespace zq::test {

// What one channel tick reported, by connection handle.
struct TickNews {
    std::vector<uint32_t> connected, lost, failed, reset;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> frames;
};

// A UDP channel on a real loopback socket, ticked the way the main window does it: clock, poll, the
// ended connections destroyed, then every frame of every connection holding data.
class CChannelEnd {
public:
    explicit CChannelEnd(uint32_t clock = 0) { EXPECT_TRUE(channel.Start(0, clock)); }

    TickNews Tick(uint32_t now) {
        TickNews news;
        channel.SetClock(now);
        CUdpChannel::PollResult r = channel.Poll(now);
        for (auto* c : r.connected) news.connected.push_back(c->Handle());
        for (auto& c : r.lost) news.lost.push_back(c->Handle());
        for (auto& c : r.failed) news.failed.push_back(c->Handle());
        for (auto& c : r.reset) news.reset.push_back(c->Handle());
        for (auto* c : r.holdingData) {
            while (auto frame = c->NextFrame()) {
                news.frames.emplace_back(c->Handle(),
                                         std::vector<uint8_t>(frame->Data(), frame->Data() + frame->Length()));
            }
        }
        return news;
    }

    int Port() const { return channel.LocalPort(); }

    CUdpChannel channel{CBsdDatagramSocketPort::Instance()};
};

// A finished frame of code 13 with `body` body bytes whose content follows from `index`.
inline std::vector<uint8_t> MakeFrame(uint32_t index, size_t body) {
    CPackage p(13, uint32_t(body + 64));
    p.WriteU32(index);
    std::mt19937 bytes(index);
    for (size_t i = 4; i < body; ++i) p.WriteU8(uint8_t(bytes()));
    const uint8_t* data = p.Finish();
    return std::vector<uint8_t>(data, data + p.Length());
}

// A frame of exactly `length` bytes (at least 9) with its length field set.
inline std::vector<uint8_t> MakeFrameOfLength(size_t length) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = uint8_t(i * 7 + 3);
    bytes[0] = uint8_t(length);
    bytes[1] = uint8_t(length >> 8);
    bytes[2] = uint8_t(length >> 16);
    bytes[3] = uint8_t(length >> 24);
    return bytes;
}

inline std::vector<uint8_t> MakeDatagram(uint8_t type, uint32_t sequence = 0, uint32_t payloadLength = 0,
                                         uint16_t pieceCount = 0, const std::vector<uint8_t>& payload = {}) {
    std::vector<uint8_t> d(kDatagramHeaderSize);
    WriteDatagramHeader(d.data(), {type, sequence, payloadLength, pieceCount});
    d.insert(d.end(), payload.begin(), payload.end());
    return d;
}

inline std::vector<DatagramHeader> Headers(const std::vector<CRawUdpSocket::Datagram>& datagrams) {
    std::vector<DatagramHeader> headers;
    for (const auto& d : datagrams) {
        if (d.bytes.size() >= kDatagramHeaderSize) headers.push_back(ReadDatagramHeader(d.bytes.data()));
    }
    return headers;
}

inline int CountType(const std::vector<CRawUdpSocket::Datagram>& datagrams, uint8_t type) {
    int n = 0;
    for (const auto& h : Headers(datagrams)) n += h.type == type;
    return n;
}

}  // namespace zq::test
