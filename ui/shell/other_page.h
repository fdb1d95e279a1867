#pragma once
#include "ui/shell/settings_page.h"

namespace zq {

// Radio group 1020/1017/1018: the index of the checked button, -1 for none.
struct OtherPageControls {
    int m_exitMode = 0;
    bool operator==(const OtherPageControls&) const = default;
};

class IOtherPageView : public virtual ISettingsPageView {
public:
    virtual void PutControls(const OtherPageControls& controls) = 0;
    virtual OtherPageControls GetControls() const = 0;
};

// Page 3 "其它设置" (template 143): what happens to the client when the game hall closes.
class COtherPage : public CSettingsPage {
public:
    static constexpr int kTemplateId = 143;
    static constexpr int kCloseWithHallId = 1020;
    static constexpr int kKeepRunningId = 1017;
    static constexpr int kAskId = 1018;
    static constexpr int kNotChosenYet = 10;  // the first-exit dialog has not asked yet

    explicit COtherPage(IOtherPageView& view) : CSettingsPage(kTemplateId, 3, view), m_view(view) {}

    int ExitMode() const { return m_exitMode; }
    // The stored 10 shows as 2, "休闲游戏大厅关闭时提示".
    void Load(int exitMode);
    void ReadControls() { m_exitMode = m_view.GetControls().m_exitMode; }

private:
    IOtherPageView& m_view;
    int m_exitMode = 0;
};

}  // namespace zq
