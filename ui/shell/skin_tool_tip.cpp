/*
 * Keeps a list of rectangles, each with an id and a text, and finds the one under a point. Adding
 * an id again replaces its entry at the end of the list.
 */
#include "ui/shell/skin_tool_tip.h"

#include <algorithm>

namespace zq {

void CSkinToolTip::AddRectTool(const std::string& gbk, const SkinRect& rect, int id) {
    m_automaticMs = kAutomaticDelayMs;
    m_autoPopMs = kAutoPopMs;
    DelTool(id);
    m_tools.push_back(Tool{id, rect, gbk});
}

void CSkinToolTip::DelTool(int id) {
    m_tools.erase(std::remove_if(m_tools.begin(), m_tools.end(), [id](const Tool& t) { return t.id == id; }),
                  m_tools.end());
}

const CSkinToolTip::Tool* CSkinToolTip::ToolAt(int x, int y) const {
    // Where rectangles overlap, the one nearest the front of the list wins.
    for (const auto& t : m_tools)
        if (t.rect.Contains(x, y)) return &t;
    return nullptr;
}

}  // namespace zq
