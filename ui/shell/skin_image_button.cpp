/*
 * Takes four state pictures as one set: all are looked up before any is stored, so a failed call
 * leaves the earlier pictures and size in place.
 */
#include "ui/shell/skin_image_button.h"

namespace zq {

namespace {
bool g_imageButtonDoubleClick = false;
}

bool& CSkinImageButton::DoubleClickFlag() const { return g_imageButtonDoubleClick; }

bool CSkinImageButton::SetBitmaps(const ISkinBitmaps& bitmaps, uint16_t normal, uint16_t hover, uint16_t pressed,
                                  uint16_t disabled) {
    if (!m_toolTipText.empty() && m_view) m_view->SetToolTip(m_toolTipText, kToolTipDelays);
    int w = 0, h = 0, tw = 0, th = 0;
    // Only the normal picture's size is used; tw and th just receive the others, which are not
    // compared with it.
    if (!bitmaps.BitmapSize(normal, w, h) || !bitmaps.BitmapSize(hover, tw, th) ||
        !bitmaps.BitmapSize(pressed, tw, th) || !bitmaps.BitmapSize(disabled, tw, th))
        return false;
    m_normal = normal;
    m_hoverId = hover;
    m_pressed = pressed;
    m_disabled = disabled;
    if (m_view) m_view->Resize(w, h);
    return true;
}

}  // namespace zq
