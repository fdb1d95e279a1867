#pragma once
#include <string>
#include <string_view>

namespace zq::test {

// Bytes written as hex digits, spaces ignored: "ff 2c 01" → three bytes. For golden file and wire bytes.
inline std::string Hex(std::string_view text) {
    std::string bytes;
    int high = -1;
    for (char c : text) {
        if (c == ' ') continue;
        const int v = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(char(high << 4 | v));
            high = -1;
        }
    }
    return bytes;
}

}  // namespace zq::test
