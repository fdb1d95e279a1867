#pragma once
#include <string>

#include "ui/shell/skin_dialog.h"

namespace zq {

class IConfirmView : public virtual ISkinDialogView {
public:
    // Shows the box modally; the id of the button that ended it (1 confirm, 2 cancel).
    virtual int RunModal() = 0;
};

// Two-button confirmation titled "确认" (template 133: buttons 1 "确认" and 2 "取消", static 1021).
class CConfirmDlg : public CSkinDialog {
public:
    static constexpr int kTemplateId = 133;
    static constexpr int kTextAreaId = 1021;
    static constexpr int kConfirmId = 1;
    static constexpr int kCancelId = 2;

    explicit CConfirmDlg(IConfirmView& view) : CSkinDialog(kTemplateId, view), m_confirmView(view) {}

    void SetText(const std::string& gbk) { m_text = gbk; }
    const std::string& Text() const { return m_text; }
    int Show(const std::string& gbk) {
        m_text = gbk;
        const int result = m_confirmView.RunModal();
        return result == kConfirmId ? kConfirmId : kCancelId;
    }
    // The GBK caption of button 1 or 2.
    static const std::string& ButtonText(int id);

    bool OnInitDialog(const ISkinBitmaps& bitmaps) override;
    bool OnEraseBkgnd(ISkinCanvas& dc) override;

private:
    IConfirmView& m_confirmView;
    std::string m_text;  // GBK
};

}  // namespace zq
