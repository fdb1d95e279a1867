#pragma once
#include <string>

namespace zq {

// The texts of the settings dialog, its pages, the first-exit dialog, the about box and the profile
// window, as GBK (converted once from the UTF-8 table). Control captions come with the dialog templates.
struct ShellTexts {
    static const std::string& SettingsTitle();       // "蓝鸽设置"
    static const std::string& SettingsHeading();     // "设置", above the page list
    static const std::string& PageRow(int row);      // the page list's rows 0..3 (row 2 keeps its "建")
    static const std::string& PageHeading(int row);  // each page's own heading
    static const std::string& SettingsApplied();     // "更改设置已应用"
    static const std::string& MemberExpiry();        // "您的会员资格将在%d年%d月%d日到期"
    static const std::string& SoundFileFilter();     // the open-file dialog's filter
    static const std::string& SoundOutsideProgramFolder();  // "只能播放ZQ目录下的", the sound check box's words
    static const std::string& ExitChoiceTitle();     // "退出确认"
    static const std::string& ExitChoiceText();      // the first exit's explanation
    static const std::string& ProfileTitle();        // "%s的个人资料"
    static const std::string& AccountLabel();        // "账号: "
    static const std::string& NicknameLabel();       // "昵称: "
    static const std::string& GenderLabel();         // "性别: "
    static const std::string& Male();                // "男"
    static const std::string& Female();              // "女"
    static const std::string& AboutTitle();          // "关于 ZQ": the system menu's item without "(&A)..."
    static const std::string& ProductName();         // "蓝鸽"
};

}  // namespace zq
