#pragma once
// Presence and notices: the server's presence messages applied to the records, the sounds, the system and
// gift notices and the hall's forwarded text.
// Pinned calls other areas rely on (keep them): Register, PlaySound.

#include <list>
#include <memory>
#include <string>

#include "core/package.h"
#include "buddy/session_services.h"

namespace zq {

class CSysMsgDlg;
class CWebPanels;
class ISysMsgView;
class IShellViewFactory;

class CPresence {
public:
    static constexpr const char* kFriendMessageSound = "FriendMessage.wav";
    static constexpr const char* kSystemMessageSound = "SystemMessage.wav";

    explicit CPresence(ISessionServices& session);
    ~CPresence();
    CPresence(const CPresence&) = delete;
    CPresence& operator=(const CPresence&) = delete;

    // Installs the handlers of codes 3, 4, 5, 18, 15, 800 and the message-sound step of the dispatcher.
    void Register();
    // Where the system-message windows get their views; without one, the notices show nothing.
    void SetViews(IShellViewFactory& views) { m_views = &views; }

    // Plays a wave file named relative to the program folder while sounds are on ("playsound"). The
    // delivery plays kSystemMessageSound through it when a SystemMessage is queued.
    void PlaySound(const std::string& fileName);

    void OnFriendOnline(CPackage& frame);
    void OnFriendUpdate(CPackage& frame);
    void OnFriendOffline(CPackage& frame);
    void OnFriendState(CPackage& frame);
    void OnSystemMessage(CPackage& frame);
    void OnGiftNotice(CPackage& frame);

    // The notice windows still open, oldest first.
    std::list<CSysMsgDlg*> NoticeWindows() const;

private:
    struct NoticeWindow;
    // Steps 3 to 5 of a presence notice with an endpoint, for a listed user.
    template <class Notice>
    void ApplyPresence(const Notice& notice, bool withSound);
    void OpenNotice(const std::string& gbkText, bool showViewButton);

    ISessionServices& m_session;
    IShellViewFactory* m_views = nullptr;
    std::list<std::unique_ptr<NoticeWindow>> m_noticeWindows;
    std::unique_ptr<CWebPanels> m_giftPanels;  // the gift pages the notices' view buttons opened
};

}  // namespace zq
