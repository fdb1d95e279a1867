#include "config/texts.h"

#include "platform/gbk_text.h"

namespace zq {

#define ZQ_TEXT(name, utf8)                              \
    const std::string& CoreTexts::name() {               \
        static const std::string gbk = Utf8ToGbk(utf8);  \
        return gbk;                                      \
    }

ZQ_TEXT(WindowTitle, "蓝鸽")
ZQ_TEXT(SocketInitFailed, "Windows 通信端口初始化失败。")
ZQ_TEXT(AboutMenuItem, "关于 ZQ(&A)...")
ZQ_TEXT(ConfigLoadFailed, "读取好友服务器配置文件失败")
ZQ_TEXT(HallUnreachable, "连接不上大厅")
ZQ_TEXT(ReceiveFailed, "数据接收错误，请新重连接")
ZQ_TEXT(ProxyUnreachable, "连结不上代理服务器, 请取消连接，在登录对话框中重新设置")
ZQ_TEXT(ProxySettingsWrong, "代理服务器设置错误, 请取消连接，在登录对话框中重新设置")
ZQ_TEXT(ProxyAuthFailed, "代理服务器验证错误, 请取消连接，在登录对话框中重新设置")
ZQ_TEXT(LoginRefused, "登录验证错误")
ZQ_TEXT(VersionRejected, "好友客户端版本错误，请关闭大厅重新启动")
ZQ_TEXT(CloseClientQuestion, "是否关闭好友客户端")
ZQ_TEXT(CaptionLoggingIn, "登录中")
ZQ_TEXT(CaptionOnline, "%s（在线）")
ZQ_TEXT(CaptionOffline, "%s（离线）")

#undef ZQ_TEXT

}  // namespace zq
