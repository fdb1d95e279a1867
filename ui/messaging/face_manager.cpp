/*
 * Appends chat messages to a rich text display. AppendMessage sends the header and then the body
 * through AppendPart, which has the catalogue split the text into segments and inserts them in
 * order as formatted text or pictures. The display is writable only while a part is being
 * inserted.
 */
#include "ui/messaging/face_manager.h"

#include <vector>

#include "platform/file_system.h"
#include "platform/program_folder.h"
#include "ui/shell/resource_catalog.h"

namespace zq {

std::string CFaceManager::FindFile(const std::string& name) {
    // No separator is added here, so ProgramFolder() has to end with one; the resource root gets
    // its "/" below.
    const std::string own = ProgramFolder() + name;
    if (FileExists(own)) return own;
    const std::string shipped = ResourceRoot() + "/" + name;
    if (FileExists(shipped)) return shipped;
    return {};
}

ChatTextStyle CFaceManager::HeaderStyle(const ChatTextStyle& body) {
    ChatTextStyle header;
    header.m_face = body.m_face;
    header.m_height = kHeaderHeight;
    header.m_colour = {0, 0, 255};
    header.m_background = {255, 255, 255};
    return header;
}

void CFaceManager::AppendMessage(IRichTextDisplay& display, const std::string& header, const std::string& body,
                                 const ChatTextStyle& style) const {
    AppendPart(display, header, HeaderStyle(style), true);
    AppendPart(display, body + "\n", style, false);
}

void CFaceManager::AppendPart(IRichTextDisplay& display, const std::string& text, const ChatTextStyle& style,
                              bool isHeader) const {
    std::vector<TextSegment> segments;
    m_catalog.Split(text, segments);

    display.SetReadOnly(false);
    display.CaretToEnd();
    if (!display.LastLineEmpty()) {
        display.SetCharFormat(style);
        display.ReplaceSelection("\n");
    }
    // Set after the break above, so the indent applies to the new paragraph and not to the
    // previous message.
    display.SetParagraphIndent(isHeader ? 0 : kBodyIndentTwips);
    display.CaretToEnd();

    int pictures = 0;
    for (const TextSegment& segment : segments) {
        // The counter rises for each picture segment, even one whose entry has no picture. Counts
        // 0 to 3000 pass, so from the 3002nd on the code's text is inserted.
        const bool picture = segment.m_kind == TextSegment::kPicture && pictures++ < kMaxPicturesPerPart &&
                             m_catalog.HasPicture(segment.m_entry);
        display.CaretToEnd();
        if (picture) {
            display.InsertPicture(segment.m_entry, style);
        } else {
            display.SetCharFormat(style);
            display.ReplaceSelection(segment.m_text);
        }
    }

    if (!isHeader && display.EndOutOfView()) display.PostScrollToBottom();
    display.SetReadOnly(true);
}

}  // namespace zq
