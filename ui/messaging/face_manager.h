#pragma once
#include <string>

#include "ui/messaging/chat_text_style.h"
#include "ui/messaging/face_catalog.h"

namespace zq {

// The conversation display as the formatter drives it: a caret at the end, a character format for what
// is inserted next, paragraphs with an indent. Implemented by CRichEditCtrlEx; tests record the calls.
class IRichTextDisplay {
public:
    virtual ~IRichTextDisplay() = default;
    virtual void SetReadOnly(bool readOnly) = 0;
    virtual void CaretToEnd() = 0;
    virtual bool LastLineEmpty() const = 0;
    // The character format at the caret, for what is inserted next.
    virtual void SetCharFormat(const ChatTextStyle& style) = 0;
    // Absolute left indent of the paragraph at the caret.
    virtual void SetParagraphIndent(int twips) = 0;
    // Plain text only, never markup; "\r\n", "\r" and "\n" each end a paragraph.
    virtual void ReplaceSelection(const std::string& gbk) = 0;
    // The catalogue's picture of an entry that has one, at the caret.
    virtual void InsertPicture(int entry, const ChatTextStyle& style) = 0;
    // Whether the start of a line after the end would lie outside the visible area (the display may
    // finish laying out what was added first).
    virtual bool EndOutOfView() = 0;
    virtual void PostScrollToBottom() = 0;
};

// The emoticon catalogue and the formatter that appends headers and bodies, with codes turned into
// pictures, to any display. One instance for the whole program (see ProgramFaces in qt/face_pictures.h).
class CFaceManager {
public:
    static constexpr int kMaxPicturesPerPart = 3001;  // later codes of a part stay text
    static constexpr int kBodyIndentTwips = 200;
    static constexpr int kHeaderHeight = 180;

    // Loads the catalogue; false leaves it empty (no code is recognised).
    bool Load(const std::string& xmlPath) { return m_catalog.Load(xmlPath); }
    // A read-only file of the program: the program folder first, then the resource folder. Empty when
    // neither has it.
    static std::string FindFile(const std::string& name);

    CFaceCatalog& Catalog() { return m_catalog; }
    const CFaceCatalog& Catalog() const { return m_catalog; }

    // The header line (blue, 180 twips, the body's face), then the body with a line break added.
    void AppendMessage(IRichTextDisplay& display, const std::string& header, const std::string& body,
                       const ChatTextStyle& style) const;
    // One part on a fresh line: headers unindented, bodies indented; a body scrolls the display to the
    // bottom when its end is out of view.
    void AppendPart(IRichTextDisplay& display, const std::string& text, const ChatTextStyle& style,
                    bool isHeader) const;
    static ChatTextStyle HeaderStyle(const ChatTextStyle& body);

private:
    CFaceCatalog m_catalog;
};

}  // namespace zq
