#pragma once
#include <QColor>
#include <QString>
#include <QTextCursor>
#include <QTextEdit>
#include <string>
#include <vector>

#include "platform/gbk_text.h"
#include "ui/shell/qt/qt_skin_canvas.h"

namespace zq {

// Appends one code point as UTF-8. A lone surrogate keeps its own three bytes (Qt's own conversion writes
// "?"), so that the check before sending still sees a character GBK lacks.
inline void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// An edit's text as typed, in UTF-8 with the windows' line breaks ("\r\n"). `at(bytes, position)` is called
// before each character and at the end with the bytes written so far and the position in the edit.
template <class At>
std::string WalkWindowUtf8(const QString& plain, At at) {
    std::string out;
    out.reserve(size_t(plain.size()) * 3);
    for (qsizetype i = 0; i < plain.size(); ++i) {
        at(out.size(), int(i));
        char32_t c = plain[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < plain.size() && plain[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), plain[i + 1].unicode());
            ++i;
        }
        if (c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            out += "\r\n";
        else
            AppendUtf8(out, c);
    }
    at(out.size(), int(plain.size()));
    return out;
}

inline std::string ToWindowUtf8(const QString& plain) {
    return WalkWindowUtf8(plain, [](size_t, int) {});
}

// An edit's text as the windows keep it (GBK, line breaks as "\r\n") from what Qt holds, and back.
inline std::string ToWindowText(const QString& plain) { return Utf8ToGbk(ToWindowUtf8(plain)); }

// The position in the edit of a byte offset into ToWindowUtf8 of its text.
inline int EditPosition(const QString& plain, size_t offset) {
    int position = -1;
    WalkWindowUtf8(plain, [&](size_t bytes, int at) {
        if (position < 0 && bytes >= offset) position = at;
    });
    return position < 0 ? int(plain.size()) : position;
}

inline QString FromWindowText(const std::string& gbk) {
    QString text = CQtSkinCanvas::FromGbk(gbk);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// Marks characters of an edit (byte ranges of ToWindowUtf8 of its text) with a red wavy underline on a pale
// red ground; the marks move with later edits. No ranges clears them.
template <class Edit>
void MarkEditRanges(Edit& edit, const std::vector<TextRange>& ranges) {
    const QString text = edit.toPlainText();
    QList<QTextEdit::ExtraSelection> marks;
    for (const TextRange& r : ranges) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(edit.document());
        mark.cursor.setPosition(EditPosition(text, r.m_begin));
        mark.cursor.setPosition(EditPosition(text, r.m_end), QTextCursor::KeepAnchor);
        mark.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        mark.format.setUnderlineColor(Qt::red);
        mark.format.setBackground(QColor(255, 210, 210));
        marks.push_back(mark);
    }
    edit.setExtraSelections(marks);
}

}  // namespace zq
