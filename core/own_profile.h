#pragma once
#include <cstdint>
#include <string>

namespace zq {

// The signed-in user as the hall hands it over and LoginReply completes it.
struct OwnProfile {
    int32_t m_userId = 0;
    int32_t m_hallValue = 0;
    std::string m_account;
    std::string m_nickname;
    int32_t m_member = 0;
    int32_t m_face = 0;
    int32_t m_listUserId = 0;
    int32_t m_friendListVersion = 0;
    int32_t m_storedValue = 0;
    int32_t m_figure = 0;
    int32_t m_memberExpiry = 0;
    int32_t m_gender = 0;
    int32_t m_enemyListVersion = 0;
    uint8_t m_online = 0;
    std::string m_password;  // the hall's password text: kept in memory only, never logged or stored
    std::string m_text1;
    std::string m_text2;
};

}  // namespace zq
