#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

// One emoticon of the catalogue; texts are GBK.
struct FaceEntry {
    std::string m_code;   // Context: what the picker inserts and the display recognises
    std::string m_code1;  // Context1: a second code that is only recognised
    std::string m_help;   // shown with the code as the picker's tool tip
};

// The unit of display: a run of plain text or one recognised code.
struct TextSegment {
    enum Kind { kText = 1, kPicture = 14 };
    int m_kind = kText;
    std::string m_text;  // the run, or the matched code
    int m_entry = -1;    // the entry of a picture, -1 for text
    bool operator==(const TextSegment&) const = default;
};

// The emoticon catalogue: the entries of face.xml and the index of the bytes codes begin with.
// It knows the picture strip only by its count and size; the pictures themselves are the front end's
// (decoded there), so that this stays toolkit-free.
class CFaceCatalog {
public:
    struct LeadGroup {
        char m_lead = 0;
        std::vector<int> m_entries;  // in entry order; an entry whose two codes share the lead is listed twice
    };

    // Reads the Face/Unit entries of the file and builds the lead index. False (and an empty catalogue)
    // when the file is missing, does not parse or has no Face element.
    bool Load(const std::string& xmlPath);
    // The same on the file's bytes.
    bool LoadXml(std::string_view xml);
    void Clear();

    // Cuts a GBK text into plain runs and known codes. Byte-wise; no code is recognised at the last byte;
    // between codes sharing a prefix the catalogue's order decides, not the length.
    void Split(std::string_view text, std::vector<TextSegment>& segments) const;

    int EntryCount() const { return int(m_entries.size()); }
    const FaceEntry& Entry(int i) const { return m_entries[size_t(i)]; }
    const std::vector<FaceEntry>& Entries() const { return m_entries; }
    const std::string& LeadCharacters() const { return m_leads; }
    const std::vector<LeadGroup>& LeadGroups() const { return m_groups; }

    // The picture strip as decoded by the front end: count pictures of width x height pixels.
    void SetPictures(int count, int width, int height);
    int PictureCount() const { return m_pictureCount; }
    int PictureWidth() const { return m_pictureWidth; }
    int PictureHeight() const { return m_pictureHeight; }
    // A code whose entry has no picture (more entries than pictures) is shown as its text.
    bool HasPicture(int entry) const { return entry >= 0 && entry < m_pictureCount; }

private:
    void BuildLeadIndex();

    int m_pictureCount = 0;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    std::string m_leads;
    std::vector<LeadGroup> m_groups;
    std::array<int16_t, 256> m_groupOfByte{};  // group index + 1 for each byte, 0 when no code begins with it
    std::vector<FaceEntry> m_entries;
};

}  // namespace zq
