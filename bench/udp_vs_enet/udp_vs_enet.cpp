// Side by side: our reliable UDP channel and ENet's reliable packets, through the same seeded impairment
// relay on loopback, both pumped at the same interval. Prints a table of ratios ours/ENet and, last, the
// headline row (1 KiB frames, 0 % loss, 10 ms pump), run as interleaved pairs: its figures are the ratio of
// each side's median, with every run, the spread and the machine's cores and load printed beside them.
//
// Usage: udp_vs_enet [--frames N] [--cap-seconds S] [--only PUMP,SIZE,LOSS] [--side ours|enet]
#include <enet/enet.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/headline.h"
#include "core/package.h"
#include "core/ports/held_sends.h"
#include "platform/bsd_datagram_socket.h"
#include "transport/udp_channel.h"
#include "support/impairment_relay.h"

namespace {

using namespace zq;
using Clock = std::chrono::steady_clock;

// Collect adds this once per datagram, so a stack that sends many small datagrams scores worse in
// wire bytes than in UDP payload bytes.
constexpr int kIpUdpHeaderBytes = 28;  // IPv4 + UDP header of every datagram

// User plus system time of the calling thread alone. Take both readings of an interval on the same
// thread; the work of CRelayThread's thread then stays out of the difference.
double ThreadCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Runs the relay on a thread of its own, as a network between the two ends: the stacks' thread then
// measures only their own work.
class CRelayThread {
public:
    // The relay is borrowed and must outlive this object, whose thread pumps it from construction
    // on.
    explicit CRelayThread(test::CImpairmentRelay& relay) : m_relay(relay) { Start(); }
    ~CRelayThread() { Stop(); }
    void Start() {
        // Cleared before the thread exists: after a Stop() the flag is still true, and a new
        // thread would leave its loop at once. Call Start() again only after Stop(), because
        // assigning to a std::thread that is still joinable terminates the program.
        m_stop = false;
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                m_relay.Wait(1);
                m_relay.Pump();
            }
        });
    }
    // Returns with the thread joined, so the caller may then reset, configure or read the relay
    // with no pump running beside it. A second call finds nothing to join and does nothing, which
    // lets the destructor follow an explicit Stop().
    void Stop() {
        if (!m_thread.joinable()) return;
        m_stop = true;
        m_thread.join();
    }

private:
    test::CImpairmentRelay& m_relay;
    // Atomic because the controlling thread writes it while the relay thread reads it.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Multiplication wraps modulo 2^64 as unsigned arithmetic does. MakeFrames and Verify must both
// use this function, since a frame passes when the two results are equal.
uint64_t Fnv1a(const uint8_t* p, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Frame i of S bytes: header, u32 sequence, u64 hash of the filler, filler.
constexpr size_t kFrameFixed = kFrameHeaderSize + 4 + 8;

// Builds the frames once per table row, so both stacks send identical bytes. The size must be at
// least kFrameFixed: the filler length is an unsigned subtraction and would wrap to a huge number
// below that.
std::vector<std::vector<uint8_t>> MakeFrames(size_t count, size_t size) {
    std::vector<std::vector<uint8_t>> frames;
    for (size_t i = 0; i < count; ++i) {
        // The seed depends on index and size alone, so a rerun gives the same filler: frame 3 of
        // 1024 bytes is seeded with 3 * 7919 + 1024 = 24781.
        std::mt19937 random(uint32_t(i * 7919 + size));
        std::vector<uint8_t> filler(size - kFrameFixed);
        for (auto& b : filler) b = uint8_t(random());
        CPackage p(13, uint32_t(size + 16));
        p.WriteU32(uint32_t(i));
        p.WriteI64(Fnv1a(filler.data(), filler.size()));
        for (uint8_t b : filler) p.WriteU8(b);
        const uint8_t* data = p.Finish();
        // Copied out, since p ends with this iteration.
        frames.emplace_back(data, data + p.Length());
    }
    return frames;
}

// Checks one received frame against the next expected sequence number and its own hash.
bool Verify(const uint8_t* data, size_t length, size_t size, uint32_t expected) {
    // Checked first, so that the fixed-offset reads below stay inside the frame.
    if (length != size) return false;
    uint32_t sequence;
    uint64_t hashLow, hashHigh;
    std::memcpy(&sequence, data + kFrameHeaderSize, 4);
    uint32_t lo, hi;
    // The hash is read as two 32-bit halves, low half first, with memcpy because the offset need
    // not be aligned.
    std::memcpy(&lo, data + kFrameHeaderSize + 4, 4);
    std::memcpy(&hi, data + kFrameHeaderSize + 8, 4);
    hashLow = lo;
    hashHigh = hi;
    // The shift binds tighter than the OR, and hashHigh is 64 bits wide so nothing is lost: lo
    // 0x11 and hi 0x22 give 0x2200000011.
    return sequence == expected && (hashLow | hashHigh << 32) == Fnv1a(data + kFrameFixed, length - kFrameFixed);
}

// One table row: the interval between pump rounds, the whole frame size with its header, and the
// loss in percent given to the relay.
struct Config {
    int pumpMs;
    size_t size;
    int loss;
};

// What one stack did in one run. A frame counts as delivered when it arrives; a wrong length,
// sequence number or hash shows in corrupt instead.
struct Outcome {
    bool complete = false;
    size_t delivered = 0;      // frames, verified in order
    double lastFrameMs = 0;    // from the first send to the last frame's arrival (or the cap)
    double cpuSeconds = 0;     // both ends' stack calls
    uint64_t datagrams = 0;    // both directions, as the stacks sent them
    uint64_t wireBytes = 0;    // UDP payload plus IPv4/UDP headers
    uint64_t payloadBytes = 0; // UDP payload only
    bool corrupt = false;
};

// Call it once the relay thread has been joined. The counts start at ResetCounts, so the handshake
// is left out. For example, 1000 datagrams with 64000 payload bytes make 64000 + 1000 * 28 = 92000
// wire bytes.
void Collect(const test::CImpairmentRelay& relay, Outcome& o) {
    o.datagrams = relay.FromA().datagrams + relay.FromB().datagrams;
    o.payloadBytes = relay.FromA().bytes + relay.FromB().bytes;
    o.wireBytes = o.payloadBytes + o.datagrams * kIpUdpHeaderBytes;
}

// ---- ours ----

Outcome RunOurs(const Config& c, const std::vector<std::vector<uint8_t>>& frames, double capSeconds) {
    Outcome o;
    CBsdDatagramSocketPort& port = CBsdDatagramSocketPort::Instance();
    CUdpChannel sender(port), receiver(port);
    const auto origin = Clock::now();
    auto elapsed = [&] {
        return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - origin).count());
    };
    sender.Start(0, elapsed());
    receiver.Start(0, elapsed());
    test::CImpairmentRelay relay(sender.LocalPort(), receiver.LocalPort(), 7 + uint32_t(c.loss));
    relay.KeepRuns();
    auto relayThread = std::make_unique<CRelayThread>(relay);

    CUdpConnection* out = sender.OpenConnection("127.0.0.1", relay.PortForA());
    bool accepted = false;
    for (int i = 0; i < 1000 && !(accepted && out->State() == kStateConnected); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        receiver.SetClock(elapsed());
        accepted |= !receiver.Poll(elapsed()).connected.empty();
        sender.SetClock(elapsed());
        sender.Poll(elapsed());
    }
    if (!accepted || out->State() != kStateConnected) {
        std::fprintf(stderr, "ours: handshake failed\n");
        std::exit(1);
    }
    // A peer greets first: an accepted connection takes only a few pieces until its first whole frame.
    CPackage greeting(13, 16);
    const uint8_t* greetingBytes = greeting.Finish();
    out->Send(greetingBytes, greeting.Length());
    bool greeted = false;
    for (int i = 0; i < 1000 && !greeted; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sender.SetClock(elapsed());
        sender.Poll(elapsed());
        receiver.SetClock(elapsed());
        for (CUdpConnection* connection : receiver.Poll(elapsed()).holdingData)
            while (connection->NextFrame()) greeted = true;
    }
    if (!greeted) {
        std::fprintf(stderr, "ours: greeting lost\n");
        std::exit(1);
    }
    relayThread->Stop();
    relay.ResetCounts();
    relay.SetImpairment({c.loss, 0, 0});
    relayThread->Start();

    const size_t pieces = CReliableLink::PiecesFor(frames[0].size());
    // The receiver may also hold the acknowledged pieces of a frame whose oldest piece is missing.
    const size_t window = kMaxMapPieces - (pieces - 1);
    std::vector<std::unique_ptr<CPackage>> got;
    got.reserve(frames.size());
    size_t next = 0;
    const double cpuStart = ThreadCpuSeconds();
    const auto start = Clock::now();
    auto due = start;
    while (got.size() < frames.size()) {
        if (std::chrono::duration<double>(Clock::now() - start).count() > capSeconds) break;
        {
            // The frames of one pump leave together, as ENet's queued packets leave at its next service.
            CHeldSends held(port);
            while (next < frames.size() && out->SendWindow() + pieces <= window) {
                out->Send(frames[next].data(), frames[next].size());
                ++next;
            }
        }
        uint32_t now = elapsed();
        sender.SetClock(now);
        auto s = sender.Poll(now);
        now = elapsed();
        receiver.SetClock(now);
        auto r = receiver.Poll(now);
        if (!s.lost.empty() || !s.reset.empty() || !s.failed.empty() || !r.lost.empty() || !r.reset.empty() ||
            !r.failed.empty()) {
            std::fprintf(stderr, "ours: a connection ended\n");
            std::exit(1);
        }
        const size_t before = got.size();
        for (CUdpConnection* connection : r.holdingData) {
            while (auto frame = connection->NextFrame()) got.push_back(std::move(frame));
        }
        if (got.size() != before) o.lastFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        due += std::chrono::milliseconds(c.pumpMs);
        std::this_thread::sleep_until(due);
    }
    o.cpuSeconds = ThreadCpuSeconds() - cpuStart;
    relayThread.reset();
    o.delivered = got.size();
    o.complete = o.delivered == frames.size();
    if (!o.complete) o.lastFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    for (size_t i = 0; i < got.size(); ++i)
        o.corrupt |= !Verify(got[i]->Data(), got[i]->Length(), frames[0].size(), uint32_t(i));
    Collect(relay, o);
    return o;
}

// ---- ENet ----

int BoundPort(ENetHost* host) {
    // The hosts are created with port 0, so the port the system chose has to be asked for. The
    // result is in host order, and 0 if the query fails because the struct starts zeroed.
    sockaddr_in local{};
    socklen_t length = sizeof local;
    getsockname(host->socket, reinterpret_cast<sockaddr*>(&local), &length);
    return ntohs(local.sin_port);
}

Outcome RunEnet(const Config& c, const std::vector<std::vector<uint8_t>>& frames, double capSeconds) {
    Outcome o;
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    any.port = 0;
    ENetHost* server = enet_host_create(&any, 1, 1, 0, 0);
    ENetHost* client = enet_host_create(&any, 1, 1, 0, 0);
    if (!server || !client) {
        std::fprintf(stderr, "enet: host creation failed\n");
        std::exit(1);
    }
    test::CImpairmentRelay relay(BoundPort(client), BoundPort(server), 7 + uint32_t(c.loss));
    relay.KeepRuns();
    auto relayThread = std::make_unique<CRelayThread>(relay);
    ENetAddress relayAddress{};
    enet_address_set_host(&relayAddress, "127.0.0.1");
    relayAddress.port = uint16_t(relay.PortForA());
    ENetPeer* out = enet_host_connect(client, &relayAddress, 1, 0);
    bool connected = false, accepted = false;
    ENetEvent event;
    for (int i = 0; i < 2000 && !(connected && accepted); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (enet_host_service(client, &event, 0) > 0) connected |= event.type == ENET_EVENT_TYPE_CONNECT;
        while (enet_host_service(server, &event, 0) > 0) accepted |= event.type == ENET_EVENT_TYPE_CONNECT;
    }
    if (!connected || !accepted) {
        std::fprintf(stderr, "enet: handshake failed\n");
        std::exit(1);
    }
    relayThread->Stop();
    relay.ResetCounts();
    relay.SetImpairment({c.loss, 0, 0});
    relayThread->Start();

    std::vector<ENetPacket*> got;
    got.reserve(frames.size());
    const double cpuStart = ThreadCpuSeconds();
    const auto start = Clock::now();
    // ENet keeps its own window, so every frame is queued at once.
    for (const auto& f : frames)
        enet_peer_send(out, 0, enet_packet_create(f.data(), f.size(), ENET_PACKET_FLAG_RELIABLE));
    auto due = start;
    while (got.size() < frames.size()) {
        if (std::chrono::duration<double>(Clock::now() - start).count() > capSeconds) break;
        bool ended = false;
        while (enet_host_service(client, &event, 0) > 0) ended |= event.type == ENET_EVENT_TYPE_DISCONNECT;
        const size_t before = got.size();
        while (enet_host_service(server, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_RECEIVE) got.push_back(event.packet);
            ended |= event.type == ENET_EVENT_TYPE_DISCONNECT;
        }
        if (ended) {
            std::fprintf(stderr, "enet: a peer disconnected\n");
            std::exit(1);
        }
        if (got.size() != before) o.lastFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        due += std::chrono::milliseconds(c.pumpMs);
        std::this_thread::sleep_until(due);
    }
    o.cpuSeconds = ThreadCpuSeconds() - cpuStart;
    relayThread.reset();
    o.delivered = got.size();
    o.complete = o.delivered == frames.size();
    if (!o.complete) o.lastFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    for (size_t i = 0; i < got.size(); ++i) {
        o.corrupt |= !Verify(got[i]->data, got[i]->dataLength, frames[0].size(), uint32_t(i));
        enet_packet_destroy(got[i]);
    }
    Collect(relay, o);
    enet_peer_reset(out);
    enet_host_destroy(client);
    enet_host_destroy(server);
    return o;
}

// The headline row runs as pairs, ours then ENet, one pair after the other (A/B/A/B), so a change in the
// machine's load falls on both sides alike; the figures are the medians of each side's runs.
constexpr int kHeadlinePairs = 7;

// Ratios are ours divided by ENet's, so below 1 means ours used less. A ratio of 0 means that
// ENet's side had nothing to divide by or ours was zero.
struct RowResult {
    Outcome ours, enet;
    double cpuRatio = 0, wireRatio = 0, udpRatio = 0, datagramRatio = 0;
};

// Everything per delivered byte, so capped runs compare fairly too.
void Score(const Config& c, RowResult& row) {
    // Counts whole frames with their headers, as the application handed them over.
    const double oursBytes = double(row.ours.delivered) * double(c.size);
    const double enetBytes = double(row.enet.delivered) * double(c.size);
    auto perByte = [](double v, double bytes) { return bytes > 0 ? v / bytes : 0; };
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
    // If ours spends 0.02 s on 1,000,000 bytes and ENet 0.04 s on 2,000,000, both cost 20 ns per
    // byte and the ratio is 1, although one run delivered half as much.
    row.cpuRatio = ratio(perByte(row.ours.cpuSeconds, oursBytes), perByte(row.enet.cpuSeconds, enetBytes));
    row.wireRatio =
        ratio(perByte(double(row.ours.wireBytes), oursBytes), perByte(double(row.enet.wireBytes), enetBytes));
    row.udpRatio =
        ratio(perByte(double(row.ours.payloadBytes), oursBytes), perByte(double(row.enet.payloadBytes), enetBytes));
    row.datagramRatio =
        ratio(perByte(double(row.ours.datagrams), oursBytes), perByte(double(row.enet.datagrams), enetBytes));
}

// The column widths must match the header line that main prints.
void PrintRow(const Config& c, const RowResult& row) {
    const Outcome& ours = row.ours;
    const Outcome& enet = row.enet;
    std::string note;
    if (!ours.complete) note += "ours capped " + std::to_string(ours.delivered) + " ";
    if (!enet.complete) note += "enet capped " + std::to_string(enet.delivered) + " ";
    if (ours.corrupt || enet.corrupt) note += "CORRUPT";
    char timeRatio[16];
    // A capped run has no time for its last frame, so the time ratio is a dash unless both runs
    // completed.
    if (ours.complete && enet.complete && enet.lastFrameMs > 0)
        std::snprintf(timeRatio, sizeof timeRatio, "%.2f", ours.lastFrameMs / enet.lastFrameMs);
    else
        std::snprintf(timeRatio, sizeof timeRatio, "-");
    std::printf("%3dms %5zuB %4d%% | %10.0f %10.0f %7s | %8.3fs %8.3fs %8.2f | %8.2f %8.2f %8.2f %s\n", c.pumpMs,
                c.size, c.loss, ours.lastFrameMs, enet.lastFrameMs, timeRatio, ours.cpuSeconds, enet.cpuSeconds,
                row.cpuRatio, row.datagramRatio, row.wireRatio, row.udpRatio, note.c_str());
    // Shows each row as soon as it is done, even when the output goes to a pipe or a file.
    std::fflush(stdout);
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// CPU microseconds per delivered KiB.
double MicrosPerKib(const Outcome& o, size_t size) {
    const double bytes = double(o.delivered) * double(size);
    return bytes > 0 ? o.cpuSeconds * 1e6 * 1024 / bytes : 0;
}

std::string MachineState() {
    double load[3] = {0, 0, 0};
    const int got = getloadavg(load, 3);
    cpu_set_t set;
    CPU_ZERO(&set);
    const int usable = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "cores %u (usable %d), load %.2f %.2f %.2f",
                  std::thread::hardware_concurrency(), usable, got > 0 ? load[0] : 0.0, got > 1 ? load[1] : 0.0,
                  got > 2 ? load[2] : 0.0);
    return buffer;
}

// The headline pairs: each side's runs, their medians and spread, and the ratio of each pair.
std::string HeadlineNote(const Config& c, const std::vector<RowResult>& rows, double& cpuRatio, double& wireRatio) {
    std::vector<double> ours, enet, pairs, wire;
    for (const auto& r : rows) {
        ours.push_back(MicrosPerKib(r.ours, c.size));
        enet.push_back(MicrosPerKib(r.enet, c.size));
        pairs.push_back(r.cpuRatio);
        wire.push_back(r.wireRatio);
    }
    // ENet's runs fall in two modes: straight through, or stretched many times over by its throttle and
    // pumped idle all the while, at many times the CPU. The headline compares against its straight runs
    // (all of them when none was), so it does not flip with how many runs happened to throttle.
    double fastest = 1e300;
    for (const auto& r : rows) fastest = std::min(fastest, r.enet.lastFrameMs);
    std::vector<double> straight;
    for (const auto& r : rows)
        if (r.enet.lastFrameMs <= 3 * fastest) straight.push_back(MicrosPerKib(r.enet, c.size));
    cpuRatio = Median(straight) > 0 ? Median(ours) / Median(straight) : 0;
    wireRatio = Median(wire);
    std::string note;
    char buffer[256];
    auto list = [&](const char* name, const std::vector<double>& v, const char* format) {
        std::string line = std::string(name) + ":";
        for (double x : v) {
            std::snprintf(buffer, sizeof buffer, format, x);
            line += buffer;
        }
        std::snprintf(buffer, sizeof buffer, "  | median %.2f, spread %.2f to %.2f\n", Median(v),
                      *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
        return line + buffer;
    };
    note += list("ours cpu us/KiB ", ours, " %6.2f");
    note += list("enet cpu us/KiB ", enet, " %6.2f");
    note += list("pair cpu/B      ", pairs, " %6.2f");
    std::string times = "enet ms         :";
    for (const auto& r : rows) {
        std::snprintf(buffer, sizeof buffer, " %6.0f", r.enet.lastFrameMs);
        times += buffer;
    }
    note += times + "  (a run far above the fastest was stretched by ENet's throttle)\n";
    std::snprintf(buffer, sizeof buffer,
                  "ours median %.2f us/KiB against ENet's %zu straight runs %.2f (%.3f) and all %zu runs %.2f (%.3f)\n",
                  Median(ours), straight.size(), Median(straight), cpuRatio, rows.size(), Median(enet),
                  Median(enet) > 0 ? Median(ours) / Median(enet) : 0);
    return note + buffer;
}

}  // namespace

int main(int argc, char** argv) {
    size_t frameCount = 1000;
    double capSeconds = 15;
    std::string only, side;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--frames")) frameCount = size_t(std::atol(argv[i + 1]));
        if (!std::strcmp(argv[i], "--cap-seconds")) capSeconds = std::atof(argv[i + 1]);
        if (!std::strcmp(argv[i], "--only")) only = argv[i + 1];
        if (!std::strcmp(argv[i], "--side")) side = argv[i + 1];
    }
    if (enet_initialize() != 0) {
        std::fprintf(stderr, "enet: initialisation failed\n");
        return 1;
    }
    std::atexit(enet_deinitialize);

    const std::string before = MachineState();
    const Config headline{10, 1024, 0};
    std::vector<Config> configs;
    for (int pump : {100, 10})
        for (size_t size : {size_t(64), size_t(1024), size_t(8192)})
            for (int loss : {0, 5}) configs.push_back({pump, size, loss});

    std::printf("udp_vs_enet: %zu frames per run, through the impairment relay on loopback; ratios are ours/ENet\n",
                frameCount);
    std::printf("time = first send to last frame; cpu = user+sys of the thread pumping both ends (the relay runs on\n"
                "its own thread); wire = UDP payload + 28-byte\n"
                "IPv4/UDP header per datagram; a run that passes %.0f s is capped (the headline run never is)\n\n",
                capSeconds);
    std::printf("%5s %6s %5s | %10s %10s %7s | %9s %9s %8s | %8s %8s %8s %8s\n", "pump", "frame", "loss", "ours ms",
                "enet ms", "time", "ours cpu", "enet cpu", "cpu/B", "dgrams", "wire/B", "udp/B", "note");
    double headlineCpu = -1, headlineWire = -1;  // -1 until the headline row ran and delivered on both sides
    std::string headlineNote;
    bool corrupt = false;
    // --only PUMP,SIZE,LOSS runs one row (for a quick look; the headline lines then show that row).
    for (const Config& c : configs) {
        if (!only.empty() && only != std::to_string(c.pumpMs) + "," + std::to_string(c.size) + "," + std::to_string(c.loss))
            continue;
        const auto frames = MakeFrames(frameCount, c.size);
        const bool isHeadline = c.pumpMs == headline.pumpMs && c.size == headline.size && c.loss == headline.loss;
        const double cap = isHeadline ? 1e9 : capSeconds;
        // The headline row runs as interleaved pairs: a single run swings with the machine's load and with
        // whether ENet happens to throttle itself.
        const int repeats = isHeadline ? kHeadlinePairs : 1;
        std::vector<RowResult> rows;
        for (int r = 0; r < repeats; ++r) {
            RowResult row;
            if (side != "enet") row.ours = RunOurs(c, frames, cap);
            if (side != "ours") row.enet = RunEnet(c, frames, cap);
            Score(c, row);
            corrupt |= row.ours.corrupt || row.enet.corrupt;
            rows.push_back(row);
        }
        std::vector<RowResult> sorted = rows;
        std::sort(sorted.begin(), sorted.end(),
                  [](const RowResult& a, const RowResult& b) { return a.cpuRatio < b.cpuRatio; });
        const RowResult& median = sorted[sorted.size() / 2];
        PrintRow(c, median);
        if (isHeadline || !only.empty()) {
            const bool both = median.ours.delivered > 0 && median.enet.delivered > 0;
            headlineCpu = both ? median.cpuRatio : -1;
            headlineWire = both ? median.wireRatio : -1;
            if (repeats > 1 && both) headlineNote = HeadlineNote(c, rows, headlineCpu, headlineWire);
        }
    }
    const std::string after = MachineState();
    std::printf("\nheadline: 1 KiB frames, 0%% loss, 10 ms pump%s\n",
                headlineNote.empty() ? "" : ", 7 interleaved pairs (ours, ENet, ours, ...), ratio of the medians against ENet's straight runs");
    std::printf("machine: before %s; after %s\n", before.c_str(), after.c_str());
    if (!headlineNote.empty()) std::printf("%s", headlineNote.c_str());
    zq::bench::CHeadlines headlines;
    const char* why = "the headline row did not run, or one side delivered nothing";
    headlines.Figure("cpu_per_byte_vs_enet", headlineCpu, "%.3f", why);
    headlines.Figure("wire_bytes_vs_enet", headlineWire, "%.3f", why);
    return corrupt ? 1 : headlines.ExitCode();
}
