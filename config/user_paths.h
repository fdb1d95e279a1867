#pragma once
#include <string>

namespace zq {

// The per-user files inside the program folder. While the user id is 0 (before the hall hands
// the user over) every one of them is the bare name "common", which the ini functions look up
// in the machine-wide fallback folder. Otherwise the folders on the way are created when missing.
inline constexpr const char* kCommonPath = "common";

std::string SettingPath(int userId);                 // "%d/setting.ini"
std::string HistoryPath(int userId, int friendId);   // "%d/history/%d_%d.txt"
std::string FriendListPath(int userId);              // "%d/friend.txt"
std::string EnemyListPath(int userId);               // "%d/enemy.txt"

}  // namespace zq
