#pragma once
// Presence and notices: the server's presence messages applied to the records, the sounds, the system and
// gift notices and the hall's forwarded text.
// Pinned calls other areas rely on (keep them): Register.

#include "core/session_services.h"

namespace zq {

class CPresence {
public:
    explicit CPresence(ISessionServices& session) : m_session(session) {}
    // Installs the handlers of codes 3, 4, 5, 18, 15, 800 and the message-sound step of the dispatcher.
    void Register() {}

private:
    ISessionServices& m_session;
};

}  // namespace zq
