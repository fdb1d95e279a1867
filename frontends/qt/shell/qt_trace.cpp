#include "frontends/qt/shell/qt_trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontends/qt/shell/qt_skin_canvas.h"

namespace zq {

bool CQtTrace::On() {
    static const bool on = [] {
        const char* value = std::getenv("ZQ_TRACE");
        return value && *value && std::strcmp(value, "0") != 0;
    }();
    return on;
}

void CQtTrace::Line(const QString& line) {
    if (!On()) return;
    const QByteArray bytes = line.toUtf8();
    // One write per line, flushed, so that a reader sees whole lines in order.
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

QString CQtTrace::Gbk(const std::string& gbk) { return CQtSkinCanvas::FromGbk(gbk); }

}  // namespace zq
