/*
 * Starts each font on the skin's face and counts a new generation at every height or weight set,
 * even an unchanged one.
 */
#include "ui/shell/skin_font.h"

#include "ui/shell/skin_texts.h"

namespace zq {

CSkinFont::CSkinFont() : m_faceName(SkinTexts::FontFace()) {}

void CSkinFont::SetHeight(int height) {
    m_height = height;
    ++m_generation;
}

void CSkinFont::SetWeight(int weight) {
    m_weight = weight;
    ++m_generation;
}

bool CSkinFont::IsSkinFace() const { return m_faceName == SkinTexts::FontFace(); }

}  // namespace zq
