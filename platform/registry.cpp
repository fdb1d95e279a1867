/*
 * Answers registry-style lookups from a profile file, making sure the key's section exists before
 * the value is read.
 */
#include "platform/registry.h"

#include "platform/ini_file.h"

namespace zq {

std::string RegQueryLocalMachineString(std::string_view keyPath, std::string_view valueName) {
    CreateProfileSection(kRegistryFile, keyPath);
    return GetProfileString(kRegistryFile, keyPath, valueName, "");
}

std::string ReadGameHallExePath() { return RegQueryLocalMachineString(kGameHallKey, kGameHallExePathValue); }

}  // namespace zq
