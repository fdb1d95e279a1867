/*
 * Loads the emoticon entries from XML and uses them to cut chat text into plain runs and pictures.
 * Loading replaces the old catalogue, converts the texts to GBK where needed and then builds an
 * index from a code's first byte to the entries that use it. Split looks each byte up in that
 * index, so only entries with a matching first byte are compared. Groups refer to entries by
 * position, so the index has to be rebuilt whenever the entries change.
 */
#include "ui/messaging/face_catalog.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>

#include "platform/file_system.h"
#include "platform/gbk_text.h"

namespace zq {
namespace {

bool SameName(std::string a, std::string b) {
    auto lower = [](std::string& s) {
        // The byte is taken as unsigned because tolower is undefined for negative values other
        // than EOF.
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    };
    lower(a);
    lower(b);
    return a == b;
}

// The texts of a document that declares a Chinese code page are already in ours; everything else the
// parser hands over as UTF-8.
bool TextsAreUtf8(const TiXmlDocument& document) {
    for (const TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling()) {
        const TiXmlDeclaration* declaration = node->ToDeclaration();
        if (!declaration) continue;
        const std::string encoding = declaration->Encoding();
        // The first declaration decides; a document without one counts as UTF-8.
        return !(SameName(encoding, "gbk") || SameName(encoding, "gb2312") || SameName(encoding, "gb18030") ||
                 SameName(encoding, "cp936"));
    }
    return true;
}

std::string ChildText(const TiXmlElement& parent, const char* name, bool utf8) {
    const TiXmlElement* child = parent.FirstChildElement(name);
    // GetText gives null when the element does not begin with text, so an empty element reads like
    // a missing one.
    if (!child || !child->GetText()) return {};
    const std::string text = child->GetText();
    return utf8 ? Utf8ToGbk(text) : text;
}

bool StartsWith(std::string_view text, size_t at, const std::string& code) {
    // An empty code must not match: it would fit everywhere and Split would not advance. `at` must
    // not exceed the text's size, or the unsigned subtraction wraps.
    return !code.empty() && text.size() - at >= code.size() && text.compare(at, code.size(), code) == 0;
}

}  // namespace

void CFaceCatalog::Clear() {
    m_leads.clear();
    m_groups.clear();
    m_groupOfByte.fill(0);
    m_entries.clear();
}

bool CFaceCatalog::Load(const std::string& xmlPath) {
    std::string bytes;
    if (!ReadWholeFile(xmlPath, bytes)) {
        // LoadXml clears for itself; here it is needed so that a failed read does not leave the
        // old entries.
        Clear();
        return false;
    }
    return LoadXml(bytes);
}

bool CFaceCatalog::LoadXml(std::string_view xml) {
    Clear();
    TiXmlDocument document;
    const std::string text(xml);  // the parser wants a terminated buffer
    document.Parse(text.c_str());
    if (document.Error()) return false;
    const TiXmlElement* face = document.FirstChildElement("Face");
    if (!face) return false;
    const bool utf8 = TextsAreUtf8(document);
    // Reading stops at the first sibling with another name.
    for (const TiXmlElement* unit = face->FirstChildElement("Unit"); unit && unit->ValueStr() == "Unit";
         unit = unit->NextSiblingElement()) {
        FaceEntry entry;
        // A second code is read only for a unit that has a Context.
        if (unit->FirstChildElement("Context")) {
            entry.m_code = ChildText(*unit, "Context", utf8);
            entry.m_code1 = ChildText(*unit, "Context1", utf8);
        }
        entry.m_help = ChildText(*unit, "Help", utf8);
        // Units without a code are kept too, since HasPicture compares an entry's position with
        // the picture count.
        m_entries.push_back(std::move(entry));
    }
    BuildLeadIndex();
    return true;
}

void CFaceCatalog::BuildLeadIndex() {
    // A working copy whose codes are cleared once grouped. Each pass takes the lead of the first
    // code left, main codes before second ones, and gathers all codes with that lead. With main
    // codes "/a", "/b", ":)" and ":(" as entry 0's second code, '/' gets entries 0 and 1, then ':'
    // gets 0 and 2.
    std::vector<FaceEntry> left = m_entries;
    for (;;) {
        const std::string* first = nullptr;
        for (const auto& e : left)
            if (!e.m_code.empty()) { first = &e.m_code; break; }
        if (!first)
            for (const auto& e : left)
                if (!e.m_code1.empty()) { first = &e.m_code1; break; }
        if (!first) break;
        // Copied out, because `first` points into `left`, where the loop below clears that string.
        const char lead = (*first)[0];
        LeadGroup group{lead, {}};
        for (size_t i = 0; i < left.size(); ++i) {
            if (!left[i].m_code.empty() && left[i].m_code[0] == lead) {
                group.m_entries.push_back(int(i));
                left[i].m_code.clear();
            }
            if (!left[i].m_code1.empty() && left[i].m_code1[0] == lead) {
                group.m_entries.push_back(int(i));
                left[i].m_code1.clear();
            }
        }
        m_leads.push_back(lead);
        m_groups.push_back(std::move(group));
        // The size after the push is the group's index + 1, which keeps 0 free for bytes without a
        // group.
        m_groupOfByte[static_cast<unsigned char>(lead)] = int16_t(m_groups.size());
    }
}

void CFaceCatalog::Split(std::string_view text, std::vector<TextSegment>& segments) const {
    segments.clear();
    const size_t n = text.size();
    size_t start = 0;
    size_t i = 0;
    while (i + 1 < n) {  // never at the last byte
        const int group = m_groupOfByte[static_cast<unsigned char>(text[i])];
        const std::string* matched = nullptr;
        int entry = -1;
        if (group != 0) {
            for (int e : m_groups[size_t(group - 1)].m_entries) {
                const FaceEntry& candidate = m_entries[size_t(e)];
                // The first entry that fits wins: with "/a" listed before "/ab", the text "/ab"
                // becomes the picture "/a" and the text "b".
                if (StartsWith(text, i, candidate.m_code)) matched = &candidate.m_code;
                else if (StartsWith(text, i, candidate.m_code1)) matched = &candidate.m_code1;
                if (matched) { entry = e; break; }
            }
        }
        if (!matched) {
            ++i;
            continue;
        }
        // "hi/ab!" with the code "/ab" gives the text "hi" and the picture; `start` and `i` are
        // then 5, the loop ends, and the tail "!" is added below.
        if (start < i) segments.push_back({TextSegment::kText, std::string(text.substr(start, i - start)), -1});
        segments.push_back({TextSegment::kPicture, *matched, entry});
        i += matched->size();
        start = i;
    }
    if (start < n) segments.push_back({TextSegment::kText, std::string(text.substr(start)), -1});
}

void CFaceCatalog::SetPictures(int count, int width, int height) {
    // A negative count becomes 0, so HasPicture is false for each entry.
    m_pictureCount = std::max(count, 0);
    m_pictureWidth = width;
    m_pictureHeight = height;
}

}  // namespace zq
