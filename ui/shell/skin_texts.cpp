/*
 * Converts each text at its first call and keeps it in a function-local static, so the returned
 * references stay valid and static initialisation order does not matter.
 */
#include "ui/shell/skin_texts.h"

#include "platform/gbk_text.h"

namespace zq {

const std::string& SkinTexts::Confirm() {
    static std::string s = Utf8ToGbk("确认");
    return s;
}
const std::string& SkinTexts::Cancel() {
    static std::string s = Utf8ToGbk("取消");
    return s;
}
const std::string& SkinTexts::Notice() {
    static std::string s = Utf8ToGbk("提示");
    return s;
}
const std::string& SkinTexts::FontFace() {
    static std::string s = Utf8ToGbk("宋体");
    return s;
}

}  // namespace zq
