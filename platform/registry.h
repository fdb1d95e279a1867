#pragma once
#include <string>
#include <string_view>

namespace zq {

// The game hall's key under local machine and the value naming its executable.
inline constexpr std::string_view kGameHallKey = "SOFTWARE\\MARLO\\MARLOGAME\\gamehall";
inline constexpr std::string_view kGameHallExePathValue = "EXEPATH";
// The registry's stand-in: a key-value file in the machine-wide fallback folder, one section per
// key path, one entry per value name.
inline constexpr const char* kRegistryFile = "registry.ini";

// A text value under local machine. The key is created (empty) when missing, as the original
// opens it with create rights; a missing or empty value gives "".
std::string RegQueryLocalMachineString(std::string_view keyPath, std::string_view valueName);

// The game hall's executable ("EXEPATH"), "" when not registered.
std::string ReadGameHallExePath();

}  // namespace zq
