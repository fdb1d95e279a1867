#pragma once
#include <string>
#include <string_view>

namespace zq {

// The platform's profile (ini) functions. Section and key names match without regard to case;
// a missing file, section or key gives the default; integers are read as the platform's integer
// reader does and written as "%d"; every write rewrites the file atomically (temporary + rename).
// A bare file name (no '/') is looked up in the machine-wide fallback folder, as a bare ini name
// is looked up in the system folder on the original platform.
//
// Reading: the value is the text after the first '=' with surrounding blanks removed, and one
// pair of surrounding double quotes removed. The first matching section and key win. Lines
// starting with ';' are comments. maxChars cuts the value (or the default) to at most that many
// bytes without splitting a GBK double-byte character.
//
// Integers: optional leading blanks, optional '-', then decimal digits up to the first
// non-digit; no digits gives 0; an empty value counts as missing (the default). There is no hex
// form: "0x10" reads as 0, since the client only ever writes "%d". Overlong digit strings wrap
// modulo 2^32 as the platform's reader does.
//
// Writing keeps every other line (comments, blank lines, other sections) byte for byte, keeps the
// spelling of an existing key, appends a new key after the last entry of its section and a new
// section at the end. Values, keys or sections that would break the line structure (line breaks,
// '=' in a key, ']' in a section) are refused, so a written value can never inject other keys.
// A write is refused (false) for a file that exists but cannot be read, since rewriting it would lose
// every other setting, and for one the user may not write; through a symbolic link it rewrites the
// link's target.
std::string GetProfileString(const std::string& path, std::string_view section, std::string_view key,
                             std::string_view defaultValue, size_t maxChars = 0 /* 0: no cut */);
int GetProfileInt(const std::string& path, std::string_view section, std::string_view key, int defaultValue);
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);
bool WriteProfileInt(const std::string& path, std::string_view section, std::string_view key, int value);

// Adds the section (empty) when the file does not hold it yet; true when it exists afterwards.
bool CreateProfileSection(const std::string& path, std::string_view section);

// Where a profile path is read and written: a bare name goes to the machine-wide fallback folder.
std::string ResolveProfilePath(const std::string& path);

}  // namespace zq
