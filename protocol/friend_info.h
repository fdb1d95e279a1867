#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/archive.h"

namespace zq {

// One listed user, a friend or a blacklist entry. Texts are GBK. The friend tree owns every record
// (ui/shell/friend_tree.h); the list files hold them in the archive layout of protocol/archive.h.
class CFriendInfo {
public:
    static constexpr ArchiveClass kClass{"CFriendInfo", 1};

    // What a list file gave: the records read completely, in file order, and whether the whole
    // list was read (false for a file cut short or damaged; the records before the fault are kept).
    struct ListRead {
        std::vector<std::unique_ptr<CFriendInfo>> records;
        bool complete = false;
    };

    // The online byte is written 0: presence is never cached.
    void Serialize(CArchiveWriter& ar) const;
    // Fills id, account, nickname, mark, face and port; the online byte, peer address and extra text
    // are read past. False (the record then holds a partial read) when the archive ran out or failed.
    bool Serialize(CArchiveReader& ar);

    // The bytes of a list file: the count, then each record after its class tag.
    static std::string StoreList(const std::vector<CFriendInfo*>& records);
    // Never allocates beyond what the bytes can hold, whatever count they claim.
    static ListRead LoadList(std::string_view bytes);

    int32_t m_userId = 0;
    std::string m_account;
    std::string m_nickname;     // the display name of the tree row
    int32_t m_memberMark = 0;   // 0 none, 1 to 3 membership level
    int32_t m_faceIndex = 0;    // 0 to 73
    uint8_t m_online = 0;       // 1 online, 0 offline
    std::string m_peerAddress;  // dotted IPv4 of the UDP endpoint from the last presence notice
    int32_t m_peerPort = 0;
    std::string m_extraText;            // the presence notice's last text: kept, not interpreted
    uint32_t m_pendingOfflineTime = 0;  // seconds since 1970 of an offline notice not applied yet; 0 none
};

}  // namespace zq
