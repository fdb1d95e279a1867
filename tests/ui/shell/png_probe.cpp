/*
 * Reads PNG files for tests with its own small decoder. ReadPngSize needs only the first 24 bytes;
 * DecodePng walks the chunks, joins the image data, inflates it, undoes the row filters and
 * returns RGBA pixels. Only 8-bit RGB and RGBA without interlacing are decoded, and input that
 * does not fit gives nullopt. The inflater's block readers share one bit position, and the output
 * vector doubles as the history that back-references copy from.
 */
#include "png_probe.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace zq::test {

namespace {

// A file that cannot be opened gives an empty vector, which DecodePng turns down by its size
// check.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Reads four bytes, highest first. The casts come before the shifts because a promoted int could
// overflow at 24 bits.
uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// A small inflater (stored, fixed and dynamic Huffman blocks), after the well-known canonical-code scheme.
class Inflater {
public:
    // Keeps the pointer without copying, so the data must outlive the inflater.
    Inflater(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    // Works through blocks until one carries the last-block flag. Type 3 matches no branch, so ok
    // stays false and the run fails.
    bool Run(std::vector<uint8_t>& out) {
        int last = 0;
        do {
            if (!Bits(1, last)) return false;
            int type = 0;
            if (!Bits(2, type)) return false;
            bool ok = false;
            if (type == 0) ok = Stored(out);
            else if (type == 1) ok = Fixed(out);
            else if (type == 2) ok = Dynamic(out);
            if (!ok) return false;
        } while (!last);
        return true;
    }

private:
    // A canonical code needs no stored bit patterns: count[n] is the number of codes of length n,
    // and symbol lists the symbols by length, then by value.
    struct Huffman {
        int count[16] = {};
        std::vector<int> symbol;
    };

    // Takes bits from the low end of each byte and keeps the rest for the next call. From 0xB5,
    // three bits give 5 and leave 22 in five bits. Asking for 0 bits yields 0, which Codes relies
    // on for entries without extra bits.
    bool Bits(int need, int& value) {
        long v = m_bitBuf;
        while (m_bitCount < need) {
            if (m_pos >= m_size) return false;
            v |= long(m_data[m_pos++]) << m_bitCount;
            m_bitCount += 8;
        }
        m_bitBuf = static_cast<int>(v >> need);
        m_bitCount -= need;
        value = static_cast<int>(v & ((1L << need) - 1));
        return true;
    }

    bool Stored(std::vector<uint8_t>& out) {
        // Stored data starts on a byte boundary. Bits leaves fewer than 8 bits behind, so this
        // drops only the rest of the current byte.
        m_bitBuf = 0;
        m_bitCount = 0;
        if (m_pos + 4 > m_size) return false;
        const unsigned len = m_data[m_pos] | (m_data[m_pos + 1] << 8);
        const unsigned nlen = m_data[m_pos + 2] | (m_data[m_pos + 3] << 8);
        m_pos += 4;
        // The second length must be the complement of the first: 5 goes with 0xFFFA.
        if (len != (~nlen & 0xFFFF) || m_pos + len > m_size) return false;
        out.insert(out.end(), m_data + m_pos, m_data + m_pos + len);
        m_pos += len;
        return true;
    }

    // Makes the decoding table from code lengths, where 0 means unused. An incomplete code is
    // accepted, and Decode fails if one of its missing patterns turns up.
    static bool Build(Huffman& h, const int* lengths, int n) {
        for (int& c : h.count) c = 0;
        for (int i = 0; i < n; ++i) h.count[lengths[i]]++;
        if (h.count[0] == n) return true;  // no codes: only valid when never used
        int left = 1;
        for (int len = 1; len < 16; ++len) {
            left <<= 1;
            left -= h.count[len];
            if (left < 0) return false;  // over-subscribed
        }
        int offs[16] = {};
        // offs[n] is where the symbols of length n begin. Lengths {2, 1, 3, 3} give offsets 0, 1,
        // 2 and the symbol list {1, 0, 2, 3}.
        for (int len = 1; len < 15; ++len) offs[len + 1] = offs[len] + h.count[len];
        h.symbol.assign(n, 0);
        for (int i = 0; i < n; ++i)
            if (lengths[i]) h.symbol[offs[lengths[i]]++] = i;
        return true;
    }

    // Adds one bit at a time and compares with the first code of that length. With the list {1, 0,
    // 2, 3} from Build's example, bits 1, 1, 0 make code 6; the first code of length 3 is 6 and
    // index is 2, so the symbol is 2.
    bool Decode(const Huffman& h, int& sym) {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len < 16; ++len) {
            int bit = 0;
            if (!Bits(1, bit)) return false;
            code |= bit;
            const int count = h.count[len];
            if (code - count < first) {
                sym = h.symbol[index + (code - first)];
                return true;
            }
            index += count;
            first += count;
            first <<= 1;
            code <<= 1;
        }
        return false;
    }

    bool Codes(std::vector<uint8_t>& out, const Huffman& lencode, const Huffman& distcode) {
        static const int lbase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                                      35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const int lext[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static const int dbase[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129,
                                      193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        static const int dext[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        for (;;) {
            int sym = 0;
            if (!Decode(lencode, sym)) return false;
            if (sym < 256) {
                out.push_back(static_cast<uint8_t>(sym));
            } else if (sym == 256) {
                return true;
            } else {
                sym -= 257;
                // The fixed code has patterns for 286 and 287, which have no entry in the length
                // tables.
                if (sym >= 29) return false;
                int extra = 0;
                if (!Bits(lext[sym], extra)) return false;
                // Symbol 266 becomes entry 9, base 13 with one extra bit, so the length is 13 or
                // 14.
                const int len = lbase[sym] + extra;
                int dsym = 0;
                if (!Decode(distcode, dsym) || dsym >= 30) return false;
                if (!Bits(dext[dsym], extra)) return false;
                const std::size_t dist = dbase[dsym] + extra;
                if (dist > out.size()) return false;
                // Copies byte by byte because source and target may overlap: distance 1 and length
                // 4 repeat the last byte four times.
                for (int i = 0; i < len; ++i) out.push_back(out[out.size() - dist]);
            }
        }
    }

    bool Fixed(std::vector<uint8_t>& out) {
        int lengths[288 + 30];
        int i = 0;
        for (; i < 144; ++i) lengths[i] = 8;
        for (; i < 256; ++i) lengths[i] = 9;
        for (; i < 280; ++i) lengths[i] = 7;
        for (; i < 288; ++i) lengths[i] = 8;
        Huffman lencode, distcode;
        Build(lencode, lengths, 288);
        for (i = 0; i < 30; ++i) lengths[i] = 5;
        // The 30 codes of 5 bits leave two of the 32 patterns unused, which Build allows.
        Build(distcode, lengths, 30);
        return Codes(out, lencode, distcode);
    }

    bool Dynamic(std::vector<uint8_t>& out) {
        static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        int nlen = 0, ndist = 0, ncode = 0;
        if (!Bits(5, nlen) || !Bits(5, ndist) || !Bits(4, ncode)) return false;
        nlen += 257;
        ndist += 1;
        ncode += 4;
        // These limits also keep the lengths, 316 at most, inside the array of 320.
        if (nlen > 286 || ndist > 30) return false;
        int lengths[320] = {};
        for (int i = 0; i < ncode; ++i)
            if (!Bits(3, lengths[order[i]])) return false;
        Huffman lencode, distcode;
        if (!Build(lencode, lengths, 19)) return false;
        int index = 0;
        // Literal and distance lengths form one sequence, so a repeat may run from the first group
        // into the second. At least 258 entries are written, which replaces the 19 lengths used
        // for the first table.
        while (index < nlen + ndist) {
            int sym = 0;
            if (!Decode(lencode, sym)) return false;
            if (sym < 16) {
                lengths[index++] = sym;
                continue;
            }
            int len = 0, rep = 0;
            if (sym == 16) {
                // Symbol 16 repeats the previous length, and at the start there is none.
                if (index == 0) return false;
                len = lengths[index - 1];
                if (!Bits(2, rep)) return false;
                rep += 3;
            } else if (sym == 17) {
                if (!Bits(3, rep)) return false;
                rep += 3;
            } else {
                if (!Bits(7, rep)) return false;
                rep += 11;
            }
            if (index + rep > nlen + ndist) return false;
            while (rep--) lengths[index++] = len;
        }
        if (!Build(lencode, lengths, nlen) || !Build(distcode, lengths + nlen, ndist)) return false;
        return Codes(out, lencode, distcode);
    }

    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    int m_bitBuf = 0;
    int m_bitCount = 0;
};

// Picks the neighbour nearest to a + b - c, with ties going to a, then b. For 10, 20 and 15 the
// estimate is 15, so c wins.
int Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace

std::optional<PngSize> ReadPngSize(const std::string& path) {
    uint8_t head[24];
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return std::nullopt;
    // The first chunk's type stands after the 8-byte signature and a 4-byte length, hence offset
    // 12; width and height follow at 16 and 20.
    if (!std::equal(kSignature, kSignature + 8, head) || !std::equal(head + 12, head + 16, "IHDR")) return std::nullopt;
    return PngSize{static_cast<int>(Be32(head + 16)), static_cast<int>(Be32(head + 20))};
}

std::optional<PngImage> DecodePng(const std::string& path) {
    const std::vector<uint8_t> file = ReadFile(path);
    if (file.size() < 8 || !std::equal(kSignature, kSignature + 8, file.begin())) return std::nullopt;
    PngImage img;
    int depth = 0, colourType = -1, interlace = 0;
    std::vector<uint8_t> idat;
    for (std::size_t pos = 8; pos + 12 <= file.size();) {
        const uint32_t len = Be32(&file[pos]);
        // The loop condition guarantees pos + 12 bytes, so the subtraction cannot wrap, whereas
        // adding a huge len to pos might. The 12 are length, type and checksum.
        if (len > file.size() - pos - 12) return std::nullopt;
        const std::string type(reinterpret_cast<const char*>(&file[pos + 4]), 4);
        const uint8_t* body = &file[pos + 8];
        if (type == "IHDR" && len >= 13) {
            img.width = static_cast<int>(Be32(body));
            img.height = static_cast<int>(Be32(body + 4));
            depth = body[8];
            colourType = body[9];
            interlace = body[12];
        } else if (type == "IDAT") {
            // The compressed stream may be split over several IDAT chunks at any byte, so it is
            // joined before inflating.
            idat.insert(idat.end(), body, body + len);
        } else if (type == "IEND") {
            break;
        }
        pos += 12 + len;
    }
    // Without an IHDR chunk the depth is still 0 and the file is turned down here.
    if (depth != 8 || interlace != 0 || (colourType != 2 && colourType != 6) || idat.size() < 2) return std::nullopt;
    if (img.width <= 0 || img.height <= 0 || img.width > 1 << 16 || img.height > 1 << 16) return std::nullopt;
    std::vector<uint8_t> raw;
    if (!Inflater(idat.data() + 2, idat.size() - 2).Run(raw)) return std::nullopt;  // skip the zlib header
    const int bpp = colourType == 6 ? 4 : 3;
    const std::size_t stride = static_cast<std::size_t>(img.width) * bpp;
    // Each row has one filter byte before its pixels: 2 RGB pixels take 7 bytes.
    if (raw.size() < (stride + 1) * img.height) return std::nullopt;
    // The row above the first one counts as zeros.
    std::vector<uint8_t> prev(stride, 0), line(stride);
    img.rgba.resize(static_cast<std::size_t>(img.width) * img.height * 4);
    for (int y = 0; y < img.height; ++y) {
        const uint8_t* src = &raw[(stride + 1) * y];
        const int filter = src[0];
        for (std::size_t x = 0; x < stride; ++x) {
            // The neighbours are the same channel one pixel to the left, above, and above left;
            // those left of the image count as 0.
            const int a = x >= static_cast<std::size_t>(bpp) ? line[x - bpp] : 0, b = prev[x],
                      c = x >= static_cast<std::size_t>(bpp) ? prev[x - bpp] : 0;
            int v = src[1 + x];
            switch (filter) {
            case 0: break;
            case 1: v += a; break;
            case 2: v += b; break;
            case 3: v += (a + b) / 2; break;
            case 4: v += Paeth(a, b, c); break;
            default: return std::nullopt;
            }
            // Filter sums wrap at 256: 250 + 10 is stored as 4. The unfiltered value is kept,
            // since later bytes and the next row build on it.
            line[x] = static_cast<uint8_t>(v);
        }
        for (int x = 0; x < img.width; ++x) {
            uint8_t* dst = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
            for (int k = 0; k < 3; ++k) dst[k] = line[x * bpp + k];
            dst[3] = bpp == 4 ? line[x * bpp + 3] : 255;
        }
        // The finished row becomes the row above; the other buffer is overwritten from the left
        // before it is read.
        prev.swap(line);
    }
    return img;
}

}  // namespace zq::test
