#pragma once
#include "frontends/qt/messaging/request_window.h"
#include "ui/messaging/request_result_dlg.h"

namespace zq {

// The answer to the user's friend request (template 132): the other user's nickname as title and the
// result picture. Found by its object name "request-result".
class CRequestResultView : public CRequestWindow<IRequestResultView, CRequestResultDlg> {
public:
    CRequestResultView() : CRequestWindow(CRequestResultDlg::kTemplateId, QSize(219, 131)) {
        setObjectName(QStringLiteral("request-result"));
    }
    void reject() override {
        if (m_dlg) m_dlg->OnClose();
    }
};

}  // namespace zq
