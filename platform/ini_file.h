#pragma once
#include <string>
#include <string_view>

namespace zq {

// The platform's profile (ini) functions. Section and key names match without regard to case;
// a missing file, section or key gives the default; integers are read as the platform's integer
// reader does and written as "%d"; every write rewrites the file atomically (temporary + rename).
// A bare file name (no '/') is looked up in the machine-wide fallback folder, as a bare ini name
// is looked up in the system folder on the original platform.
std::string GetProfileString(const std::string& path, std::string_view section, std::string_view key,
                             std::string_view defaultValue, size_t maxChars = 0 /* 0: no cut */);
int GetProfileInt(const std::string& path, std::string_view section, std::string_view key, int defaultValue);
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);
bool WriteProfileInt(const std::string& path, std::string_view section, std::string_view key, int value);

}  // namespace zq
