#pragma once
// Reading and writing the Settings values of core/settings.h in "ZQ.ini" and the user's "setting.ini".

#include "core/settings.h"

namespace zq {

// "SrvConfigXml" from the program folder's "ZQ.ini", then the per-user keys from the file that
// SettingPath(userId) names ("common" while the user id is 0).
void ReadSettings(Settings& settings, int userId);

// The cached list versions of the user's setting file; −1 when missing.
int ReadFriendCheckID(int userId);
int ReadEnemyCheckID(int userId);
bool WriteFriendCheckID(int userId, int version);
bool WriteEnemyCheckID(int userId, int version);

}  // namespace zq
