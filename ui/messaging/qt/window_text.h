#pragma once
#include <QString>
#include <string>

#include "ui/shell/qt/qt_skin_canvas.h"

namespace zq {

// An edit's text as the windows keep it (GBK, line breaks as "\r\n") from what Qt holds, and back.
inline std::string ToWindowText(const QString& plain) {
    QString text = plain;
    text.replace(QChar::LineSeparator, u'\n').replace(QChar::ParagraphSeparator, u'\n');
    text.replace(u'\n', QStringLiteral("\r\n"));
    return CQtSkinCanvas::ToGbk(text);
}

inline QString FromWindowText(const std::string& gbk) {
    QString text = CQtSkinCanvas::FromGbk(gbk);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

}  // namespace zq
