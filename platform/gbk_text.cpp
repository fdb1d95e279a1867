#include "platform/gbk_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace zq {

namespace {

bool IsUtf8Continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The bytes of one UTF-8 character at the start of `in` that iconv refused: a lead byte and the
// continuation bytes it announces, as far as they are there; a stray byte alone.
size_t Utf8CharLength(const uint8_t* in, size_t left) {
    const uint8_t lead = in[0];
    size_t wanted = 1;
    if (lead >= 0xC0 && lead <= 0xDF)
        wanted = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        wanted = 3;
    else if (lead >= 0xF0 && lead <= 0xF7)
        wanted = 4;
    size_t n = 1;
    while (n < wanted && n < left && IsUtf8Continuation(in[n])) ++n;
    return n;
}

bool IsGbkLead(uint8_t b) { return b >= 0x81 && b <= 0xFE; }
bool IsGbkTrail(uint8_t b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// One GBK character that iconv refused: a lead byte with a byte of the trail range is one (unmapped)
// pair; a lead without one, or a byte that cannot lead, is one byte and the next byte stands on its own.
size_t GbkCharLength(const uint8_t* in, size_t left) {
    return left >= 2 && IsGbkLead(in[0]) && IsGbkTrail(in[1]) ? 2 : 1;
}

using CharLength = size_t (*)(const uint8_t*, size_t);

// Converts `in`; every refused character becomes `replacement` once, and its input range goes to `lost`.
std::string Convert(const char* to, const char* from, std::string_view in, std::string_view replacement,
                    CharLength charLength, std::vector<TextRange>* lost) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return std::string(in);
    std::string out;
    out.reserve(in.size() * 2);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buf[1024];
    while (srcLeft > 0) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        const int error = errno;
        out.append(buf, size_t(dst - buf));
        if (r != size_t(-1) || error == E2BIG) continue;
        // EILSEQ: one character that cannot be read or has no counterpart; EINVAL: the text ends
        // inside a character, which is one character too.
        const size_t step = error == EINVAL ? srcLeft : charLength(reinterpret_cast<const uint8_t*>(src), srcLeft);
        const size_t at = size_t(src - in.data());
        if (lost) lost->push_back({at, at + step});
        out.append(replacement);
        src += step;
        srcLeft -= step;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

}  // namespace

GbkEncoding EncodeGbk(std::string_view utf8) {
    GbkEncoding e;
    e.m_gbk = Convert("GBK", "UTF-8", utf8, "?", Utf8CharLength, &e.m_lost);
    return e;
}

std::string Utf8ToGbk(std::string_view utf8) { return Convert("GBK", "UTF-8", utf8, "?", Utf8CharLength, nullptr); }

std::string GbkToUtf8(std::string_view gbk) {
    return Convert("UTF-8", "GBK", gbk, "\xEF\xBF\xBD", GbkCharLength, nullptr);
}

std::string_view GbkPrefix(std::string_view gbk, size_t maxBytes) {
    if (gbk.size() <= maxBytes) return gbk;
    size_t end = 0;
    while (end < gbk.size()) {
        const size_t n = GbkCharLength(reinterpret_cast<const uint8_t*>(gbk.data() + end), gbk.size() - end);
        if (end + n > maxBytes) break;
        end += n;
    }
    return gbk.substr(0, end);
}

}  // namespace zq
