#pragma once
// The main window's map from a friend's user id to that friend's CChatDlg: created on first need, hidden,
// never destroyed before the client ends.
// Pinned calls other areas rely on (keep them): Find, Open.

#include <cstdint>
#include <string>

namespace zq {

class CChatDlg;

class CChatWindows {
public:
    CChatDlg* Find(int32_t friendId) { return (void)friendId, nullptr; }
    // The window of this friend, created hidden in chat mode when there is none yet.
    CChatDlg* Open(int32_t friendId, const std::string& nickname) { return (void)friendId, (void)nickname, nullptr; }
};

}  // namespace zq
