/*
 * Reads a JSON object into a flat map of its scalar members, then offers typed lookups on that
 * map. The parser is a recursive descent over one shared position: each method consumes what it
 * recognises and returns false on the first error, which abandons the whole parse. Nested objects
 * and arrays are checked for syntax but leave nothing in the map. Numbers stay as source text
 * until JsonU32 converts them, so range and form are judged at lookup.
 */
#include "flat_json.h"

#include <cctype>

namespace zq::hall {

namespace {

class CParser {
public:
    explicit CParser(std::string_view text) : m_text(text) {}

    // Use a parser for one call only, as m_pos is never rewound. Anything but white space after
    // the closing brace makes the whole text invalid.
    std::optional<FlatJson> Object() {
        FlatJson members;
        if (!ObjectBody(members)) return std::nullopt;
        SkipSpace();
        if (m_pos != m_text.size()) return std::nullopt;
        return members;
    }

private:
    // An object: members whose values are scalars are kept.
    bool ObjectBody(FlatJson& members) {
        SkipSpace();
        if (!Take('{')) return false;
        SkipSpace();
        if (Take('}')) return true;
        for (;;) {
            std::string name;
            FlatJsonValue value;
            SkipSpace();
            // A name must follow every comma, so a trailing comma as in {"a":1,} fails here.
            if (!String(name)) return false;
            SkipSpace();
            if (!Take(':')) return false;
            SkipSpace();
            bool scalar = false;
            if (!Value(value, scalar)) return false;
            // For a repeated name the last scalar wins. A nested value does not erase an earlier
            // scalar: {"a":1,"a":{}} keeps 1.
            if (scalar) members[name] = std::move(value);
            SkipSpace();
            if (Take('}')) return true;
            if (!Take(',')) return false;
        }
    }

    // Expects white space to be skipped already. The flag m_isString is what later tells the
    // string "5" from the number 5, since both hold the same text.
    bool Value(FlatJsonValue& value, bool& scalar) {
        scalar = true;
        if (Peek() == '"') {
            value.m_isString = true;
            return String(value.m_text);
        }
        if (Peek() == '{') {
            scalar = false;
            // Objects and arrays share this counter, so 31 levels below the outer object pass and
            // the 32nd fails. The limit bounds the recursion and with it the stack. Error returns
            // need not lower the counter, because the parse is over.
            if (++m_depth >= kMaxDepth) return false;
            FlatJson ignored;
            if (!ObjectBody(ignored)) return false;
            --m_depth;
            return true;
        }
        if (Peek() == '[') {
            scalar = false;
            if (++m_depth >= kMaxDepth) return false;
            ++m_pos;
            SkipSpace();
            if (!Take(']')) {
                for (;;) {
                    FlatJsonValue ignored;
                    bool ignoredScalar;
                    SkipSpace();
                    if (!Value(ignored, ignoredScalar)) return false;
                    SkipSpace();
                    if (Take(']')) break;
                    if (!Take(',')) return false;
                }
            }
            --m_depth;
            return true;
        }
        // Only the beginning is compared; for trueish the caller then finds an i where it needs a
        // comma or a closing bracket, and fails.
        for (const char* literal : {"true", "false", "null"}) {
            if (m_text.substr(m_pos).starts_with(literal)) {
                value.m_text = literal;
                m_pos += value.m_text.size();
                return true;
            }
        }
        return Number(value.m_text);
    }

    // Checks the form and keeps the characters as written, without converting: -1.5e3 is stored as
    // exactly that text.
    bool Number(std::string& value) {
        const size_t start = m_pos;
        Take('-');
        if (!Digits()) return false;
        if (Take('.') && !Digits()) return false;
        if (Peek() == 'e' || Peek() == 'E') {
            ++m_pos;
            if (!Take('+')) Take('-');
            if (!Digits()) return false;
        }
        value = std::string(m_text.substr(start, m_pos - start));
        return true;
    }

    bool Digits() {
        const size_t start = m_pos;
        while (m_pos < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
        return m_pos > start;
    }

    bool String(std::string& out) {
        if (!Take('"')) return false;
        out.clear();
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '"') return true;
            // Raw control characters must be escaped in JSON. The cast matters where char is
            // signed: UTF-8 bytes from 0x80 up would be negative and be refused. Those bytes are
            // copied without checking that they form valid UTF-8.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size()) return false;
            const char e = m_text[m_pos++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    uint32_t cp = 0;
                    if (!Hex4(cp)) return false;
                    if (cp >= 0xD800 && cp < 0xDC00) {  // a surrogate pair
                        uint32_t low = 0;
                        if (!Take('\\') || !Take('u') || !Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return false;
                    }
                    AppendUtf8(out, cp);
                    break;
                }
                default:
                    return false;
            }
        }
        return false;
    }

    // Shifts the digits into v, so the caller must pass 0. After a failure v may hold a partial
    // value.
    bool Hex4(uint32_t& v) {
        if (m_pos + 4 > m_text.size()) return false;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_pos++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= uint32_t(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // Relies on String having ruled out lone surrogates; a joined pair reaches 0x10FFFF at most,
    // so four bytes are enough. U+00E9 becomes C3 A9, and U+1F600 becomes F0 9F 98 80.
    static void AppendUtf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | cp >> 6);
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | cp >> 12);
            out += char(0x80 | (cp >> 6 & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | cp >> 18);
            out += char(0x80 | (cp >> 12 & 0x3F));
            out += char(0x80 | (cp >> 6 & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    // Returns a zero character at the end, which a real zero byte in the text would give as well;
    // Take therefore also checks the position.
    char Peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }
    bool Take(char c) {
        if (Peek() != c || m_pos >= m_text.size()) return false;
        ++m_pos;
        return true;
    }
    void SkipSpace() {
        while (m_pos < m_text.size() &&
               (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\n' || m_text[m_pos] == '\r'))
            ++m_pos;
    }

    static constexpr int kMaxDepth = 32;
    std::string_view m_text;
    size_t m_pos = 0;
    int m_depth = 0;
};

}  // namespace

std::optional<FlatJson> ParseFlatJson(std::string_view text) { return CParser(text).Object(); }

// Accepts plain decimal digits only, so -1, 1.5, 1e3 and true give nullopt, as do strings and
// absent names.
std::optional<uint32_t> JsonU32(const FlatJson& object, const std::string& name) {
    const auto it = object.find(name);
    if (it == object.end() || it->second.m_isString) return std::nullopt;
    const std::string& v = it->second.m_text;
    // The largest 32-bit value, 4294967295, has 10 digits. Ten digits cannot overflow the 64-bit
    // sum, so one range check after the loop is enough; 4294967296 is refused there.
    if (v.empty() || v.size() > 10) return std::nullopt;
    uint64_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + uint64_t(c - '0');
    }
    if (n > 0xFFFFFFFFu) return std::nullopt;
    return uint32_t(n);
}

// Numbers and literals are not turned into text: a member that was not quoted gives nullopt, just
// like an absent one. An empty string is a valid result, distinct from nullopt.
std::optional<std::string> JsonString(const FlatJson& object, const std::string& name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->second.m_isString) return std::nullopt;
    return it->second.m_text;
}

}  // namespace zq::hall
