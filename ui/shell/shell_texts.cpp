/*
 * Supplies the shell's fixed texts in GBK, converted from UTF-8 literals. Each text is converted
 * on first use, kept in a function-local static and handed out by reference, so callers may hold
 * the reference while the program runs.
 */
#include "ui/shell/shell_texts.h"

#include "platform/gbk_text.h"

namespace zq {

// Expands to one accessor per text. Texts containing %d or %s are returned as format strings, and
// the caller must supply matching arguments in the same order.
#define ZQ_TEXT(name, utf8)                             \
    const std::string& ShellTexts::name() {             \
        static const std::string gbk = Utf8ToGbk(utf8); \
        return gbk;                                     \
    }

ZQ_TEXT(SettingsTitle, "蓝鸽设置")
ZQ_TEXT(SettingsHeading, "设置")
ZQ_TEXT(SettingsApplied, "更改设置已应用")
ZQ_TEXT(MemberExpiry, "您的会员资格将在%d年%d月%d日到期")
ZQ_TEXT(SoundFileFilter, "声音文件(*.wav)|*.wav|All Files(*.*)|*.*|")
ZQ_TEXT(SoundOutsideProgramFolder, "只能播放ZQ目录下的")
ZQ_TEXT(ExitChoiceTitle, "退出确认")
ZQ_TEXT(ExitChoiceText, "这是您首次退出蓝鸽，请选择以后退出的方式，退出方式也可以随时在蓝鸽客户端内设置")
ZQ_TEXT(ProfileTitle, "%s的个人资料")
ZQ_TEXT(AccountLabel, "账号: ")
ZQ_TEXT(NicknameLabel, "昵称: ")
ZQ_TEXT(GenderLabel, "性别: ")
ZQ_TEXT(Male, "男")
ZQ_TEXT(Female, "女")
ZQ_TEXT(AboutTitle, "关于 ZQ")
ZQ_TEXT(ProductName, "蓝鸽")

#undef ZQ_TEXT

namespace {

// A bad index yields a shared empty string, static because a reference is returned. With a count
// of 4, index 3 is the last valid one; -1 and 4 give the empty string.
const std::string& Pick(const std::string* texts, int count, int index) {
    static const std::string none;
    return index >= 0 && index < count ? texts[index] : none;
}

}  // namespace

const std::string& ShellTexts::PageRow(int row) {
    static const std::string rows[] = {Utf8ToGbk("个人资料"), Utf8ToGbk("声音设置"), Utf8ToGbk("快捷建设置"),
                                       Utf8ToGbk("其它设置")};
    // The count must match the array's length, since Pick has no other bound to check against.
    return Pick(rows, 4, row);
}

const std::string& ShellTexts::PageHeading(int row) {
    static const std::string headings[] = {Utf8ToGbk("个人资料"), Utf8ToGbk("声音设置"), Utf8ToGbk("快捷键设置"),
                                           Utf8ToGbk("其它设置")};
    return Pick(headings, 4, row);
}

}  // namespace zq
