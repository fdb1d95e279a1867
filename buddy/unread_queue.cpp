#include "buddy/unread_queue.h"

namespace zq {

void CUnreadQueue::Push(CPackage& frame, const CFrameOrigin& origin) {
    m_entries.push_back({frame.Clone(), origin});
}

CUnreadQueue::Entry CUnreadQueue::TakeHead() {
    Entry entry = std::move(m_entries.front());
    m_entries.pop_front();
    return entry;
}

std::list<CUnreadQueue::Entry> CUnreadQueue::TakeIf(const std::function<bool(Entry&)>& take) {
    std::list<Entry> taken;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        auto next = std::next(it);
        if (take(*it)) taken.splice(taken.end(), m_entries, it);
        it = next;
    }
    return taken;
}

bool CUnreadQueue::Any(const std::function<bool(Entry&)>& match) const {
    for (Entry& entry : m_entries)
        if (match(entry)) return true;
    return false;
}

}  // namespace zq
