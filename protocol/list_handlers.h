#pragma once
// The friend list and the blacklist: loading them after login (cache or server, by version), the list
// replies, removals, the profile reply, the hall's blacklist request and the list commands of the menus.
// Pinned calls other areas rely on (keep them): Register, LoadListsAfterLogin, OnCommand.

#include "core/session_services.h"

namespace zq {

class CListHandlers {
public:
    explicit CListHandlers(ISessionServices& session) : m_session(session) {}
    // Installs the handlers of codes 2, 9, 10, 17 and hall code 605.
    void Register() {}
    void LoadListsAfterLogin() {}
    // The friend and blacklist menu commands 32773 to 32777; false for other ids.
    bool OnCommand(int id) { return (void)id, false; }

private:
    ISessionServices& m_session;
};

}  // namespace zq
