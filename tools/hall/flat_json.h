#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zq::hall {

// The members of one JSON object as the login answer has them: strings decoded (escapes, \u to UTF-8), numbers
// and literals as their text. Nested objects and arrays are checked and skipped. nullopt for anything that is
// not one well-formed object.
struct FlatJsonValue {
    bool m_isString = false;
    std::string m_text;
};
using FlatJson = std::map<std::string, FlatJsonValue>;
std::optional<FlatJson> ParseFlatJson(std::string_view text);

// A member that is a whole number in [0, 2^32); nullopt otherwise (missing, a string, negative, a fraction).
std::optional<uint32_t> JsonU32(const FlatJson& object, const std::string& name);
// A member that is a string; nullopt otherwise.
std::optional<std::string> JsonString(const FlatJson& object, const std::string& name);

}  // namespace zq::hall
