#pragma once
#include <QRect>
#include <QSize>
#include <map>

namespace zq {

// Size and control rectangles of a skinned message box from its dialog template, with a fallback
// layout while the template is not available.
struct SkinMessageBoxLayout {
    QSize size;
    std::map<int, QRect> controls;

    static SkinMessageBoxLayout ForTemplate(int templateId, bool twoButtons);
};

}  // namespace zq
