#include "config/user_paths.h"

#include "platform/file_system.h"
#include "platform/program_folder.h"

namespace zq {

namespace {

// Single-level create, only when looking for the folder finds nothing.
void EnsureFolder(const std::string& folder) {
    if (!FileExists(folder)) CreateFolder(folder);
}

std::string UserFolder(int userId) {
    const std::string folder = ProgramFolder() + std::to_string(userId);
    EnsureFolder(folder);
    return folder + "/";
}

std::string UserFile(int userId, const char* name) {
    if (userId == 0) return kCommonPath;
    return UserFolder(userId) + name;
}

}  // namespace

std::string SettingPath(int userId) { return UserFile(userId, "setting.ini"); }
std::string FriendListPath(int userId) { return UserFile(userId, "friend.txt"); }
std::string EnemyListPath(int userId) { return UserFile(userId, "enemy.txt"); }

std::string HistoryPath(int userId, int friendId) {
    if (userId == 0) return kCommonPath;
    const std::string history = UserFolder(userId) + "history";
    EnsureFolder(history);
    return history + "/" + std::to_string(userId) + "_" + std::to_string(friendId) + ".txt";
}

}  // namespace zq
