#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

// The wire and every file carry GBK; views and literal tables convert at the edge.
// Invalid input never fails: each character that cannot be converted becomes one replacement
// ("?" in GBK, U+FFFD in UTF-8), never one per byte.
std::string Utf8ToGbk(std::string_view utf8);
std::string GbkToUtf8(std::string_view gbk);

// Bytes [m_begin, m_end) of a text.
struct TextRange {
    size_t m_begin = 0;
    size_t m_end = 0;
    bool operator==(const TextRange&) const = default;
};

// A text typed by the user, as it will go out: the GBK bytes, and where the UTF-8 input holds characters
// that GBK cannot carry (each became one "?"), so that the user can be told before it is sent.
struct GbkEncoding {
    std::string m_gbk;
    std::vector<TextRange> m_lost;  // byte ranges of the UTF-8 input, in order
};
GbkEncoding EncodeGbk(std::string_view utf8);

// The longest start of a GBK text of at most `maxBytes` bytes that does not cut a double-byte character.
std::string_view GbkPrefix(std::string_view gbk, size_t maxBytes);

}  // namespace zq
