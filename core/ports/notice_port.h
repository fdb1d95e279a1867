#pragma once
#include <string>

namespace zq {

// The modal boxes the core shows. Texts are GBK, as the core keeps them; front ends convert.
class INoticePort {
public:
    virtual ~INoticePort() = default;
    // CNoticeDlg: the one-button notice titled "提示".
    virtual void ShowNotice(const std::string& gbkText) = 0;
    // CConfirmDlg titled "确认": returns 1 for confirm, 2 for cancel.
    virtual int Confirm(const std::string& gbkText) = 0;
    // The platform's standard message box with one OK button (socket and proxy failures).
    virtual void ShowMessageBox(const std::string& gbkText) = 0;
};

}  // namespace zq
