/*
 * Reads and edits INI profiles, loading the whole file again for each call. Parse splits the text
 * into lines, sections and entries that refer back into that text by offset or view. The getters
 * go through Lookup and fall back to the caller's default. The writers check the names, change a
 * copy of the text at the places Parse found, so that comments and unrelated lines survive, and
 * pass the result to Store, which replaces the file.
 */
#include "platform/ini_file.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/file_system.h"
#include "platform/program_folder.h"

namespace zq {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Also drops '\r' at the back, so lines of a CRLF file, which are split at '\n', come out without
// it. The result views into s.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// First byte of a two-byte GBK character. The second byte may fall in the range of the ASCII
// letters, so text has to be walked pair by pair from its start.
bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Case-insensitive for ASCII letters only; the trail byte of a GBK pair may look like a letter
// and must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Without this step the pairs 81 41 and 81 61 would count as equal, since their second
        // bytes read as 'A' and 'a'.
        if (IsGbkLead((unsigned char)a[i]) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

// At most maxChars bytes, never ending inside a GBK pair.
std::string Cut(std::string_view s, size_t maxChars) {
    // A limit of 0 means no limit.
    if (maxChars == 0 || s.size() <= maxChars) return std::string(s);
    size_t end = 0;
    for (size_t i = 0; i < maxChars;) {
        // Two pairs (4 bytes) with maxChars 3 are cut to 2 bytes: the second pair would end at 4,
        // so the loop stops before it.
        const size_t width = (IsGbkLead((unsigned char)s[i]) && i + 1 < s.size()) ? 2 : 1;
        if (i + width > maxChars) break;
        i += width;
        end = i;
    }
    return std::string(s.substr(0, end));
}

// Offsets into Profile::text. end equals next only for a last line without a break, which is how
// WriteProfileString notices that one has to be added.
struct Line {
    size_t begin = 0;  // first byte
    size_t end = 0;    // before the line break
    size_t next = 0;   // after the line break
};

// line is an index into Profile::lines. key and value are trimmed, but value still has its quotes.
struct Entry {
    size_t line = 0;
    std::string_view key;
    std::string_view value;
};

struct Section {
    size_t headerLine = 0;
    std::string_view name;
    std::vector<Entry> entries;
};

// Entries view into text, so a profile is parsed where it stays and never moved.
struct Profile {
    Profile() = default;
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    // Must stay unchanged after Parse, or the views in sections would dangle; the writers
    // therefore edit a copy.
    std::string text;
    std::vector<Line> lines;
    std::vector<Section> sections;

    void Parse() {
        // A UTF-8 byte order mark is skipped; left in place, it would hide a section header on the
        // first line.
        size_t pos = (text.compare(0, 3, "\xEF\xBB\xBF") == 0) ? 3 : 0;
        while (pos < text.size()) {
            Line l;
            l.begin = pos;
            const size_t nl = text.find('\n', pos);
            l.end = nl == std::string::npos ? text.size() : nl;
            l.next = nl == std::string::npos ? text.size() : nl + 1;
            lines.push_back(l);
            pos = l.next;
        }
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string_view raw = Trim(std::string_view(text).substr(lines[i].begin, lines[i].end - lines[i].begin));
            if (raw.empty()) continue;
            if (raw.front() == '[') {
                const size_t close = raw.find(']');
                Section s;
                s.headerLine = i;
                // A header without ']' runs to the end of its line. For "[ab]" close is 3, so the
                // name is the 2 characters from position 1.
                s.name = Trim(raw.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
                sections.push_back(s);
                continue;
            }
            // Skipped lines get no entry but stay in text, so a later write keeps them.
            if (sections.empty() || raw.front() == ';') continue;
            const size_t eq = raw.find('=');
            if (eq == std::string_view::npos) continue;
            // Only the first '=' separates: "a=b=c" gives the key a and the value b=c.
            sections.back().entries.push_back({i, Trim(raw.substr(0, eq)), Trim(raw.substr(eq + 1))});
        }
    }

    // The first section of that name wins; a repeated one further down is neither read nor
    // written.
    const Section* FindSection(std::string_view name) const {
        for (const Section& s : sections)
            if (EqualNoCase(s.name, name)) return &s;
        return nullptr;
    }

    // A single CRLF anywhere makes added lines end in CRLF; an empty or new file gets '\n'.
    std::string Eol() const { return text.find("\r\n") != std::string::npos ? "\r\n" : "\n"; }
};

// A missing file loads as an empty profile; false tells the two apart.
bool Load(const std::string& path, Profile& p) {
    const bool found = ReadWholeFile(ResolveProfilePath(path), p.text);
    p.Parse();
    return found;
}

// A write starts from the file as it is; one that exists but cannot be read would be replaced by the
// written key alone, so it is refused (false).
bool LoadForWrite(const std::string& path, Profile& p) {
    // A missing file is no failure here: the write starts from empty text and creates it.
    if (ReadFileStatus(ResolveProfilePath(path), p.text) == ReadStatus::kUnreadable) return false;
    p.Parse();
    return true;
}

// The raw value of a key, quotes removed; nullopt when the file, section or key is missing.
std::optional<std::string> Lookup(const std::string& path, std::string_view section, std::string_view key) {
    Profile p;
    if (!Load(path, p)) return std::nullopt;
    const Section* s = p.FindSection(section);
    if (!s) return std::nullopt;
    for (const Entry& e : s->entries) {
        if (!EqualNoCase(e.key, key)) continue;
        std::string_view v = e.value;
        // One enclosing pair of quotes goes, inner ones stay. The size test keeps a lone quote
        // from serving as both ends.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        return std::string(v);
    }
    return std::nullopt;
}

// Reads digits after blanks and an optional '-', and stops at the first other character: "12px"
// gives 12, "abc" and "+5" give 0.
int ParseProfileInt(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && s[i] == '-') {
        negative = true;
        ++i;
    }
    // Unsigned, so that too many digits wrap around instead of overflowing a signed int:
    // "4294967295" gives -1.
    uint32_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) value = value * 10u + uint32_t(s[i] - '0');
    return int32_t(negative ? 0u - value : value);
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Refuses names that Parse would read back differently: " a" would return as "a", ";a" would be a
// comment, and "a=b" would split at the '='. An empty section name passes, an empty key does not.
bool ValidNames(std::string_view section, std::string_view key) {
    if (HasLineBreak(section) || section.find(']') != std::string_view::npos) return false;
    if (key.empty() || HasLineBreak(key) || key.find('=') != std::string_view::npos) return false;
    return Trim(key) == key && Trim(section) == section && key.front() != ';' && key.front() != '[';
}

bool Store(const std::string& path, const std::string& text) {
    const std::string resolved = ResolveProfilePath(path);
    // A bare file name resolves into the fallback folder, which may not exist yet. For a path with
    // a '/' no folder is created.
    if (path.find('/') == std::string::npos) CreateFolders(ConfigFallbackFolder());
    return WriteFileAtomically(resolved, text);
}

// Inserts a line after another; a last line without a break gets one first.
void InsertLine(std::string& text, size_t at, bool lineHasBreak, const std::string& eol, const std::string& line) {
    if (lineHasBreak)
        text.insert(at, line + eol);
    else
        text.insert(at, eol + line + eol);
}

}  // namespace

std::string ResolveProfilePath(const std::string& path) {
    if (path.find('/') != std::string::npos) return path;
    return ConfigFallbackFolder() + path;
}

std::string GetProfileString(const std::string& path, std::string_view section, std::string_view key,
                             std::string_view defaultValue, size_t maxChars) {
    const std::optional<std::string> v = Lookup(path, section, key);
    // The default is cut to maxChars as well. A key that is present but empty gives an empty
    // string, not the default.
    return Cut(v ? std::string_view(*v) : defaultValue, maxChars);
}

int GetProfileInt(const std::string& path, std::string_view section, std::string_view key, int defaultValue) {
    const std::optional<std::string> v = Lookup(path, section, key);
    // Unlike in GetProfileString, an empty value counts as missing. A value without digits still
    // gives 0.
    if (!v || v->empty()) return defaultValue;
    return ParseProfileInt(*v);
}

bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
    if (!ValidNames(section, key) || HasLineBreak(value)) return false;
    Profile p;
    if (!LoadForWrite(path, p)) return false;
    const std::string eol = p.Eol();
    std::string text = p.text;

    const Section* s = p.FindSection(section);
    if (!s) {
        // The first eol ends an unfinished last line, the second leaves a blank line before the
        // new header. An empty file gets neither.
        if (!text.empty() && text.back() != '\n') text += eol;
        if (!text.empty()) text += eol;
        text += "[" + std::string(section) + "]" + eol + std::string(key) + "=" + std::string(value) + eol;
        return Store(path, text);
    }
    for (const Entry& e : s->entries) {
        if (!EqualNoCase(e.key, key)) continue;
        const Line& l = p.lines[e.line];
        // The range of the line stops before '\n' but includes a '\r', which has to be put back or
        // the line would lose its CRLF ending.
        const bool cr = l.end > l.begin && text[l.end - 1] == '\r';
        // The key keeps the spelling it has in the file; blanks around the '=' and quotes around
        // the old value are not kept.
        const std::string replacement = std::string(e.key) + "=" + std::string(value) + (cr ? "\r" : "");
        if (text.compare(l.begin, l.end - l.begin, replacement) == 0) return true;  // unchanged
        text.replace(l.begin, l.end - l.begin, replacement);
        return Store(path, text);
    }
    // The new key goes right below the section's last entry, or below the header if there is none,
    // so blank lines and comments ahead of the next section stay where they are.
    const size_t anchor = s->entries.empty() ? s->headerLine : s->entries.back().line;
    const Line& l = p.lines[anchor];
    InsertLine(text, l.next, l.next > l.end, eol, std::string(key) + "=" + std::string(value));
    return Store(path, text);
}

bool WriteProfileInt(const std::string& path, std::string_view section, std::string_view key, int value) {
    return WriteProfileString(path, section, key, std::to_string(value));
}

bool CreateProfileSection(const std::string& path, std::string_view section) {
    // The fixed key passes the key checks, so only the section name is judged.
    if (!ValidNames(section, "k")) return false;
    Profile p;
    if (!LoadForWrite(path, p)) return false;
    // An existing section counts as success and the file is not written.
    if (p.FindSection(section)) return true;
    const std::string eol = p.Eol();
    std::string text = p.text;
    if (!text.empty() && text.back() != '\n') text += eol;
    if (!text.empty()) text += eol;
    text += "[" + std::string(section) + "]" + eol;
    return Store(path, text);
}

}  // namespace zq
