#pragma once

namespace zq {

// Modal dialogs of the core that are more than a notice: the front end runs the view, the core decides.
class IDialogPort {
public:
    virtual ~IDialogPort() = default;
    // CExitChoiceDlg ("退出确认"): `choice` comes in preset and goes out as the user left it. True when the
    // dialog ended with its close button ("关闭"), false for "继续运行".
    virtual bool RunExitChoice(int& choice) = 0;
};

}  // namespace zq
