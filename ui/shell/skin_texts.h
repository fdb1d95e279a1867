#pragma once
#include <string>

namespace zq {

// The skinned toolkit's own texts, as GBK (converted once from the UTF-8 table).
struct SkinTexts {
    static const std::string& Confirm();   // "确认": the confirmation box's title and its confirm button
    static const std::string& Cancel();    // "取消"
    static const std::string& Notice();    // "提示": the notice box's title
    static const std::string& FontFace();  // "宋体"
};

}  // namespace zq
