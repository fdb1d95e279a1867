/*
 * Gives each distinct name one number, keeps the registered combinations in the order they came,
 * and prints refused registrations as well as accepted ones.
 */
#include "frontends/text/text_hot_key_port.h"

#include <algorithm>

namespace zq::text {

uint16_t CTextHotKeyPort::AddAtom(const std::string& name) {
    const auto found = m_atoms.find(name);
    if (found != m_atoms.end()) return found->second;
    // Names are never removed, so the map's size gives the next number: 0xC000 first, then 0xC001.
    const uint16_t atom = uint16_t(kFirstAtom + m_atoms.size());
    m_atoms.emplace(name, atom);
    return atom;
}

bool CTextHotKeyPort::Register(uint16_t id, int modifiers, int virtualKey) {
    const bool taken = std::any_of(m_registered.begin(), m_registered.end(), [&](const Entry& e) {
        return e.modifiers == modifiers && e.virtualKey == virtualKey;
    });
    if (!taken) m_registered.push_back({id, modifiers, virtualKey});
    m_printer.HotKeyRegister(id, modifiers, virtualKey, !taken);
    return !taken;
}

void CTextHotKeyPort::Unregister(uint16_t id) {
    // The combination added last goes first.
    const auto last = std::find_if(m_registered.rbegin(), m_registered.rend(), [&](const Entry& e) { return e.id == id; });
    if (last == m_registered.rend()) return;
    // A reverse iterator's base() is the element after it, so it steps on once to erase this very
    // entry.
    m_registered.erase(std::next(last).base());
    m_printer.HotKeyUnregister(id);
}

}  // namespace zq::text
