#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zq::test {

// Just enough PNG for checking generated pictures without an image library: the IHDR size, and a full
// decode of 8-bit RGB/RGBA non-interlaced files (what the skin generator writes).
struct PngSize { int width = 0, height = 0; };
std::optional<PngSize> ReadPngSize(const std::string& path);

struct PngImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4
    uint32_t Pixel(int x, int y) const {  // 0xRRGGBBAA
        const uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
};
std::optional<PngImage> DecodePng(const std::string& path);

}  // namespace zq::test
