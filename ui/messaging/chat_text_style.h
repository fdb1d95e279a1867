#pragma once
#include <string>

#include "ui/shell/skin_canvas.h"

namespace zq {

// The look of one appended text: what the display needs of the system's font information.
struct ChatTextStyle {
    std::string m_face;  // GBK
    int m_height = 180;  // twips
    SkinRgb m_colour{0, 0, 0};
    SkinRgb m_background{255, 255, 255};
    bool m_bold = false;
    bool m_italic = false;
    bool m_underline = false;
    bool operator==(const ChatTextStyle&) const = default;
};

}  // namespace zq
