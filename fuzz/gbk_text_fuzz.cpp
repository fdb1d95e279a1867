// Arbitrary bytes through both conversions: the marked ranges of a typed text are in order, inside it and
// one per replacement; what a peer sent decodes to valid UTF-8 in which only the replacement characters
// lack a GBK form again; a prefix never grows or cuts a character.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/gbk_text.h"

namespace {

bool ValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const uint8_t b = uint8_t(s[i]);
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((uint8_t(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

size_t Count(std::string_view s, std::string_view part) {
    size_t n = 0;
    for (size_t at = s.find(part); at != std::string_view::npos; at = s.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const zq::GbkEncoding typed = zq::EncodeGbk(bytes);
    size_t end = 0;
    for (const zq::TextRange& r : typed.m_lost) {
        if (r.m_begin < end || r.m_end <= r.m_begin || r.m_end > size) std::abort();
        end = r.m_end;
    }
    if (Count(typed.m_gbk, "?") < typed.m_lost.size() || zq::Utf8ToGbk(bytes) != typed.m_gbk) std::abort();

    const std::string shown = zq::GbkToUtf8(bytes);
    if (!ValidUtf8(shown)) std::abort();
    const size_t replacements = Count(shown, "\xEF\xBF\xBD");
    if (replacements > size || zq::EncodeGbk(shown).m_lost.size() != replacements) std::abort();

    const size_t cut = size ? data[0] : 0;
    const std::string_view prefix = zq::GbkPrefix(bytes, cut);
    if (prefix.size() > cut || bytes.substr(0, prefix.size()) != prefix) std::abort();
    if (prefix.size() < bytes.size() && prefix.size() + 2 <= cut) std::abort();  // stopped early
    return 0;
}
