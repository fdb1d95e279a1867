#include "config/settings_file.h"

#include "config/user_paths.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"

namespace zq {

void ReadSettings(Settings& settings, int userId) {
    settings.m_soundFile = "FriendMessage.wav";
    settings.m_playSound = 0;
    settings.m_hotKeyShowMsg = 0;
    settings.m_hotKeySend = 0;
    settings.m_exitMode = 0;
    settings.m_hotKeyShowMsgModifier = 0;
    settings.m_hotKeyShowMsgVirtualCode = 0;

    settings.m_srvConfigXml = GetProfileString(ProgramFolder() + kProgramIni, kSettingSection, "SrvConfigXml",
                                               kDefaultSrvConfigXml, kSettingTextMax);

    const std::string path = SettingPath(userId);
    settings.m_playSound = GetProfileInt(path, kSettingSection, "playsound", 0);
    settings.m_soundFile = GetProfileString(path, kSettingSection, "SoundFile", "FriendOnline.wav", kSettingTextMax);
    settings.m_hotKeyShowMsg = GetProfileInt(path, kSettingSection, "HotKeyShowMsg", 0);
    settings.m_hotKeySend = GetProfileInt(path, kSettingSection, "HotKeySend", 0);
    settings.m_exitMode = GetProfileInt(path, kSettingSection, "ExitMode", 0);
    settings.m_hotKeyShowMsgModifier = GetProfileInt(path, kSettingSection, "HotKeyShowMsgmodifier", 0);
    settings.m_hotKeyShowMsgVirtualCode = GetProfileInt(path, kSettingSection, "HotKeyShowMsgvirtualcode", 0);
}

int ReadFriendCheckID(int userId) { return GetProfileInt(SettingPath(userId), kSettingSection, "FriendCheckID", -1); }
int ReadEnemyCheckID(int userId) { return GetProfileInt(SettingPath(userId), kSettingSection, "EnemyCheckID", -1); }

bool WriteFriendCheckID(int userId, int version) {
    return WriteProfileInt(SettingPath(userId), kSettingSection, "FriendCheckID", version);
}

bool WriteEnemyCheckID(int userId, int version) {
    return WriteProfileInt(SettingPath(userId), kSettingSection, "EnemyCheckID", version);
}

}  // namespace zq
