#pragma once
#include <string>

#include "ui/shell/skin_dialog.h"
#include "ui/shell/windowless_skin_view.h"

namespace zq::text {

// A terminal has no skinned frame: the main window's skinned base keeps its state, and what it would ask of
// a real window (buttons, cursor, capture) has nothing to show here.
class CTextMainSkinView : public CWindowlessSkinView {
public:
    SkinRect ClientRect() const override { return {0, 0, m_window.Width(), m_window.Height()}; }
    SkinRect WindowRect() const override { return m_window; }
    std::string WindowText() const override { return m_text; }
    void SetWindowText(const std::string& gbk) override { m_text = gbk; }
    void MoveWindow(const SkinRect& windowRect) override { m_window = windowRect; }

private:
    SkinRect m_window{0, 0, 220, 562};
    std::string m_text;
};

}  // namespace zq::text
