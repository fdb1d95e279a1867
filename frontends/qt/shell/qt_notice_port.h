#pragma once
#include "core/ports/notice_port.h"

class QWidget;

namespace zq {

// The core's modal boxes on the skinned notice and confirmation windows; the platform's message box for
// socket and proxy failures. Each box runs its own event loop, so the session keeps running under it.
class CQtNoticePort : public INoticePort {
public:
    void ShowNotice(const std::string& gbkText) override;
    int Confirm(const std::string& gbkText) override;
    void ShowMessageBox(const std::string& gbkText) override;
};

}  // namespace zq
