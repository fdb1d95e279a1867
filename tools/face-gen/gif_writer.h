#pragma once
#include <QByteArray>
#include <array>
#include <cstdint>
#include <vector>

namespace facegen {

using Palette = std::array<uint32_t, 256>;  // 0xRRGGBB

// One-frame GIF89a with a 256-colour global table and LZW-coded indices; no extension blocks, so the
// bytes depend on the pixels alone.
QByteArray WriteGif(int width, int height, const std::vector<uint8_t>& indices, const Palette& palette);

}  // namespace facegen
