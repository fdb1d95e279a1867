#include "frontends/qt/shell/qt_shell_port.h"

#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QUrl>
#include <cstdlib>
#include <cstring>

#include "frontends/qt/shell/qt_trace.h"
#include "ui/shell/web_panel_dlg.h"

namespace zq {

namespace {

bool DryRun() {
    const char* value = std::getenv("ZQ_NO_SHELL");
    return value && *value && std::strcmp(value, "0") != 0;
}

}  // namespace

void CQtShellPort::OpenUrl(const std::string& url) {
    const QString text = QString::fromUtf8(url.data(), qsizetype(url.size()));
    CQtTrace::Line("open url " + QString::fromStdString(CWebPanelDlg::DisplayUrl(url)));
    if (DryRun()) return;
    // Tolerant mode: the links are built percent-encoded already; nothing is decoded or re-encoded twice.
    const QUrl address(text, QUrl::TolerantMode);
    if (address.isValid()) QDesktopServices::openUrl(address);  // failures are not reported
}

void CQtShellPort::StartProgram(const std::string& path) {
    CQtTrace::Line("start program " + QFile::decodeName(QByteArray(path.data(), qsizetype(path.size()))));
    if (!DryRun()) Start(path);
}

bool CQtShellPort::Start(const std::string& path) {
    const QString program = QFile::decodeName(QByteArray(path.data(), qsizetype(path.size())));
    if (program.isEmpty()) return false;
    // The whole value is the program: no arguments and no shell to split or expand it.
    return QProcess::startDetached(program, {});
}

}  // namespace zq
