#pragma once
#include <string>

namespace zq {

// The about box is a plain dialog (the one window the skin does not draw).
class IAboutView {
public:
    virtual ~IAboutView() = default;
    virtual void SetTitle(const std::string& gbk) = 0;
    virtual void SetIcon(int iconId) = 0;
    virtual void SetProductName(const std::string& gbk) = 0;
    // Modal, one OK button; the id that ended it.
    virtual int RunModal() = 0;
};

// The main window's system-menu item 16 "关于 ZQ(&A)...": titled like the item without its mnemonic and
// ellipsis, the client's large icon (128) and the product name "蓝鸽".
class CAboutDlg {
public:
    static constexpr int kIconId = 128;

    explicit CAboutDlg(IAboutView& view) : m_view(view) {}
    int DoModal();

private:
    IAboutView& m_view;
};

}  // namespace zq
