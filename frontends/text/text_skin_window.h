#pragma once
#include <map>
#include <string>

#include "ui/shell/skin_dialog.h"
#include "ui/shell/windowless_skin_view.h"
#include "frontends/text/console_printer.h"

namespace zq::text {

// No pictures in a terminal: every one is missing.
class CNoBitmaps : public ISkinBitmaps {
public:
    bool BitmapSize(int, int&, int&) const override { return false; }
};

// A modeless skinned window in the terminal: it exists, is visible or not, and holds its controls' texts.
// Nothing is drawn; the concrete view prints what the user would see when it is shown. `Base` is the
// dialog's view interface, `Dlg` the dialog that binds itself to it.
template <class Base, class Dlg>
class CTextSkinWindow : public Base, public CWindowlessSkinView {
public:
    explicit CTextSkinWindow(CConsolePrinter& printer) : m_printer(printer) {}

    void Bind(Dlg& dlg) override { m_dlg = &dlg; }
    void Create() override {
        m_dlg->OnInitDialog(m_bitmaps);
    }
    void CenterOnDesktop() override {}
    void Hide() override { m_visible = false; }
    bool IsVisible() const override { return m_visible; }

    SkinRect ClientRect() const override { return {0, 0, 320, 200}; }
    SkinRect WindowRect() const override { return {0, 0, 320, 200}; }
    std::string WindowText() const override { return m_title; }
    void SetWindowText(const std::string& gbk) override { m_title = gbk; }
    // The caption's close button: the dialog's close handling.
    void SendSysCommand(ISkinDialogView::SysCommand c) override {
        if (c == ISkinDialogView::kSysClose) m_dlg->OnClose();
    }

    void SetControlText(int id, const std::string& gbk) { m_texts[id] = gbk; }
    std::string Text(int id) const {
        const auto it = m_texts.find(id);
        return it == m_texts.end() ? std::string() : it->second;
    }
    Dlg* BoundDlg() const { return m_dlg; }

protected:
    CConsolePrinter& m_printer;
    Dlg* m_dlg = nullptr;
    CNoBitmaps m_bitmaps;
    std::string m_title;  // GBK
    std::map<int, std::string> m_texts;
    bool m_visible = false;
};

}  // namespace zq::text
