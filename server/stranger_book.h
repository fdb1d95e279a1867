#pragma once
// Links that have not logged in yet ("strangers"), oldest first, with a count per source address. Anyone
// can open such a link, so they get a login deadline, small buffers, a cap per address and a cap in all;
// the front owning the links acts on what this book tells it. Entries of links that left or logged in go
// stale and are skipped: a link is live for an entry while it still carries the entry's serial.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>

namespace zq::server {

inline constexpr uint32_t kLoginDeadlineMs = 5000;        // to log in, or at least to try
inline constexpr uint32_t kMaxStrangerTcpFrame = 2048;    // a LoginRequest is a few hundred bytes
inline constexpr size_t kStrangerPieces = 8;              // UDP pieces held in either map before a login
inline constexpr uint32_t kMaxStrangersPerAddress = 256;  // room for a busy NAT, none for one flooding host
inline constexpr size_t kMaxStrangers = 16384;            // per front; the oldest goes when one more comes

class CStrangerBook {
public:
    struct Entry {
        uint64_t key = 0;      // the front's key of the link
        uint64_t serial = 0;   // the link's m_strangerSerial while it is this entry's
        uint32_t address = 0;  // source address, network order
        uint32_t since = 0;    // when the link came (or, after a refused login, when it was last looked at)
    };

    bool AdmitsFrom(uint32_t address) const {
        auto it = m_perAddress.find(address);
        return it == m_perAddress.end() || it->second < kMaxStrangersPerAddress;
    }
    // Files a new stranger; the serial to keep in the link.
    uint64_t Add(uint64_t key, uint32_t address, uint32_t now) {
        const uint64_t serial = ++m_lastSerial;
        m_queue.push_back({key, serial, address, now});
        ++m_perAddress[address];
        ++m_count;
        return serial;
    }
    // The link of an entry logged in or ended (once per Add).
    void Leave(uint32_t address) {
        auto it = m_perAddress.find(address);
        if (it != m_perAddress.end() && --it->second == 0) m_perAddress.erase(it);
        if (m_count) --m_count;
    }
    size_t Count() const { return m_count; }

    // The oldest live entry, or none; stale entries in front are dropped.
    template <typename LiveFn>
    const Entry* Oldest(LiveFn&& live) {
        while (!m_queue.empty() && !live(m_queue.front())) m_queue.pop_front();
        return m_queue.empty() ? nullptr : &m_queue.front();
    }
    // Moves the oldest entry to the back, looked at `now` (a link that may stay past its deadline).
    void Requeue(uint32_t now) {
        if (m_queue.empty()) return;
        Entry e = m_queue.front();
        m_queue.pop_front();
        e.since = now;
        m_queue.push_back(e);
    }
    // Closes the live strangers past the login deadline, oldest first; `link(entry)` gives an entry's live
    // link or null. A link whose login was refused stays (the client shows the refusal; a close would only
    // make it try again) but remains a stranger for the caps. Returns how many were closed.
    template <typename LinkFn>
    int64_t CloseOverdue(uint32_t now, LinkFn&& link) {
        int64_t closed = 0;
        auto live = [&](const Entry& e) { return link(e) != nullptr; };
        while (const Entry* oldest = Oldest(live)) {
            if (uint32_t(now - oldest->since) <= kLoginDeadlineMs) break;
            auto* stranger = link(*oldest);
            if (stranger->m_loginTried) {
                Requeue(now);
                continue;
            }
            ++closed;
            stranger->Close();
        }
        return closed;
    }
    // What the live strangers hold, `bytes(link)` each.
    template <typename LinkFn, typename BytesFn>
    size_t HeldBytes(LinkFn&& link, BytesFn&& bytes) const {
        size_t total = 0;
        for (const Entry& e : m_queue)
            if (const auto* stranger = link(e)) total += bytes(*stranger);
        return total;
    }
    size_t QueueLength() const { return m_queue.size(); }

private:
    std::deque<Entry> m_queue;  // in the order the links came; stale entries among them
    std::unordered_map<uint32_t, uint32_t> m_perAddress;
    size_t m_count = 0;
    uint64_t m_lastSerial = 0;
};

}  // namespace zq::server
