#include "ui/shell/qt/qt_shell_port.h"

#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>
#include <cstdlib>
#include <cstring>

#include "ui/shell/qt/qt_trace.h"

namespace zq {

namespace {

bool DryRun() {
    const char* value = std::getenv("ZQ_NO_SHELL");
    return value && *value && std::strcmp(value, "0") != 0;
}

}  // namespace

QString CQtShellPort::Redacted(const QString& url) {
    QString out = url;
    static const QRegularExpression password(QStringLiteral("([?&]userpwd=)[^&#]*"));
    out.replace(password, QStringLiteral("\\1***"));
    return out;
}

void CQtShellPort::OpenUrl(const std::string& url) {
    const QString text = QString::fromUtf8(url.data(), qsizetype(url.size()));
    CQtTrace::Line("open url " + Redacted(text));
    if (DryRun()) return;
    // Tolerant mode: the links are built percent-encoded already; nothing is decoded or re-encoded twice.
    const QUrl address(text, QUrl::TolerantMode);
    if (address.isValid()) QDesktopServices::openUrl(address);  // failures are not reported
}

void CQtShellPort::StartProgram(const std::string& path) {
    const QString program = QFile::decodeName(QByteArray(path.data(), qsizetype(path.size())));
    CQtTrace::Line("start program " + program);
    if (DryRun() || program.isEmpty()) return;
    // The whole value is the program: no arguments and no shell to split or expand it.
    QProcess::startDetached(program, {});
}

}  // namespace zq
