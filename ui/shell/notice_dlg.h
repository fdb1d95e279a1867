#pragma once
#include <string>

#include "ui/shell/skin_dialog.h"

namespace zq {

class INoticeView : public virtual ISkinDialogView {
public:
    virtual void CenterOnDesktop() = 0;
    // Shows the box modally; the id of the button that ended it (1 = OK).
    virtual int RunModal() = 0;
};

// One-button notice titled "提示" (template 134: button 1, text area static 1021).
class CNoticeDlg : public CSkinDialog {
public:
    static constexpr int kTemplateId = 134;
    static constexpr int kTextAreaId = 1021;

    explicit CNoticeDlg(INoticeView& view) : CSkinDialog(kTemplateId, view), m_noticeView(view) {}

    void SetText(const std::string& gbk) { m_text = gbk; }
    const std::string& Text() const { return m_text; }
    int Show(const std::string& gbk) {
        m_text = gbk;
        return m_noticeView.RunModal();
    }

    bool OnInitDialog(const ISkinBitmaps& bitmaps) override;
    bool OnEraseBkgnd(ISkinCanvas& dc) override;

    // The text goes inside static 1021, 20 pixels lower.
    static SkinRect TextRect(const SkinRect& textArea) { return textArea.Offset(0, 20); }

private:
    INoticeView& m_noticeView;
    std::string m_text;  // GBK
};

}  // namespace zq
