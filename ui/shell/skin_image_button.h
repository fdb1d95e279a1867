#pragma once
#include <cstdint>
#include <string>

#include "ui/shell/skin_button.h"

namespace zq {

// Picture-only button with four state pictures given by the owner.
class CSkinImageButton : public CSkinButton {
public:
    static constexpr ToolTipDelays kToolTipDelays{100, 10000, 100};

    // Creates the tool tip first when a text was set; then fails (nothing changed) when one of the
    // four pictures is missing, else takes them and resizes the button to the normal picture.
    bool SetBitmaps(const ISkinBitmaps& bitmaps, uint16_t normal, uint16_t hover, uint16_t pressed,
                    uint16_t disabled);

    int NormalPicture() const override { return m_normal; }
    int HoverPicture() const override { return m_hoverId; }
    int PressedPicture() const override { return m_pressed; }
    int DisabledPicture() const override { return m_disabled; }

    // Set before SetBitmaps.
    std::string m_toolTipText;  // GBK

protected:
    bool& DoubleClickFlag() const override;

private:
    int m_normal = 0;
    int m_hoverId = 0;
    int m_pressed = 0;
    int m_disabled = 0;
};

}  // namespace zq
