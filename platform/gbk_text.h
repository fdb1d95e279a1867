#pragma once
#include <string>
#include <string_view>

namespace zq {

// The wire and every file carry GBK; views and literal tables convert at the edge.
// Invalid input never fails: each undecodable byte becomes a replacement character
// ("?" in GBK, U+FFFD in UTF-8).
std::string Utf8ToGbk(std::string_view utf8);
std::string GbkToUtf8(std::string_view gbk);

}  // namespace zq
