#pragma once
#include <string>
#include <vector>

#include "ui/shell/skin_button.h"
#include "ui/shell/skin_canvas.h"

namespace zq {

// Tool tip for rectangular tools inside one window (the emoticon picker's cells).
class CSkinToolTip {
public:
    struct Tool {
        int id = 0;
        SkinRect rect;
        std::string text;  // GBK
    };
    static constexpr int kAutomaticDelayMs = 100;
    static constexpr int kAutoPopMs = 5000;

    // The tool covers `rect` of the tool tip's window; a string-resource text is looked up by the caller.
    void AddRectTool(const std::string& gbk, const SkinRect& rect, int id);
    void DelTool(int id);
    const Tool* ToolAt(int x, int y) const;
    const std::vector<Tool>& Tools() const { return m_tools; }
    // Automatic delay d: initial d, auto-pop as set, reshow d / 5, as the platform derives them.
    ToolTipDelays Delays() const { return {m_automaticMs, m_autoPopMs, m_automaticMs / 5}; }

private:
    int m_automaticMs = 500;
    int m_autoPopMs = 5000;
    std::vector<Tool> m_tools;
};

}  // namespace zq
