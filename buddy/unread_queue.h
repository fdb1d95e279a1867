#pragma once
#include <cstddef>
#include <functional>
#include <list>
#include <memory>

#include "core/package.h"
#include "protocol/dispatcher.h"

namespace zq {

// Received items waiting for the user to open them, oldest first: each a private copy of its frame with
// the origin it came on. Added at the tail, opened from the head.
class CUnreadQueue {
public:
    struct Entry {
        std::unique_ptr<CPackage> m_frame;
        CFrameOrigin m_origin;
    };

    void Push(CPackage& frame, const CFrameOrigin& origin);
    bool Empty() const { return m_entries.empty(); }
    size_t Size() const { return m_entries.size(); }
    // The head entry; the queue must not be empty.
    Entry& Head() { return m_entries.front(); }
    Entry TakeHead();
    // Takes out, in order, every entry for which `take` says yes (it may read the frame).
    std::list<Entry> TakeIf(const std::function<bool(Entry&)>& take);
    bool Any(const std::function<bool(Entry&)>& match) const;

private:
    mutable std::list<Entry> m_entries;  // frames are read (rewound) even by the const walk
};

}  // namespace zq
