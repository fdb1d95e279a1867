#pragma once
#include <QColor>
#include <QString>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/gbk_text.h"
#include "ui/shell/qt/qt_skin_canvas.h"

namespace zq {

// An edit's text with the windows' line breaks ("\r\n"), still in UTF-8: what the user typed.
inline std::string ToWindowUtf8(const QString& plain) {
    QString text = plain;
    text.replace(QChar::LineSeparator, u'\n').replace(QChar::ParagraphSeparator, u'\n');
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text.toStdString();
}

// An edit's text as the windows keep it (GBK, line breaks as "\r\n") from what Qt holds, and back.
inline std::string ToWindowText(const QString& plain) { return Utf8ToGbk(ToWindowUtf8(plain)); }

// Position in the edit's text of a byte offset into ToWindowUtf8 of that text.
inline int EditPosition(const std::string& windowUtf8, size_t offset) {
    QString before = QString::fromUtf8(windowUtf8.data(), qsizetype(std::min(offset, windowUtf8.size())));
    return int(before.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).size());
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
    const std::string text = ToWindowUtf8(edit.toPlainText());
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
