#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/package.h"

namespace zq::hall {

// One line for a frame the client sent on the link, its client -> hall body printed as the catalogue prints it:
// "HallHello", "FriendIdList [10002 10003]", "EnemyIdList []", "FriendAddedNotice 10002", ...,
// "PendingMessagesNotice 1"; a code the client does not send as "code N (L bytes)" (L: the whole frame);
// a body too short for its fields as "malformed code N".
std::string DescribeClientFrame(const uint8_t* frame, size_t length);

// One command line of standard input (UTF-8), as zq-hall reads them.
struct HallCommand {
    enum class Kind {
        kNothing,  // an empty line
        kSend,     // m_frame: a hall -> client message, encoded, not finished
        kClose,    // drop the link
        kConnect,  // connect again after the link went
        kQuit,     // end zq-hall
        kError,    // m_error says what is wrong
    };
    Kind m_kind = Kind::kNothing;
    std::unique_ptr<CPackage> m_frame;
    std::string m_error;
};
// add-friend ID NAME | add-enemy ID FACE MARK NICK | forward TEXT | show | exit | close | connect | quit.
// Numbers are decimal in [0, 2^32); the last text takes the rest of the line and goes out in GBK.
HallCommand ParseHallCommand(std::string_view line);

}  // namespace zq::hall
