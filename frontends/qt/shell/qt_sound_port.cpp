/*
 * Plays one sound file at a time and falls back to the system beep. The file is checked before
 * playing, while decoding errors arrive later through the effect's status signal.
 */
#include "frontends/qt/shell/qt_sound_port.h"

#include <QApplication>
#include <QAudioDevice>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include "frontends/qt/shell/qt_trace.h"

namespace zq {

CQtSoundPort::CQtSoundPort(QObject* parent) : QObject(parent) {}

CQtSoundPort::~CQtSoundPort() = default;

void CQtSoundPort::Beep() {
    ++m_beeps;
    CQtTrace::Line(QStringLiteral("beep"));
    QApplication::beep();
}

void CQtSoundPort::Play(const std::string& path) {
    const QString file = QFile::decodeName(QByteArray(path.data(), qsizetype(path.size())));
    const QFileInfo info(file);
    if (file.isEmpty() || !info.isFile() || !info.isReadable()) {
        Beep();
        return;
    }
    CQtTrace::Line("sound " + file);
    if (QMediaDevices::audioOutputs().isEmpty()) return;  // no device: silent
    // Created at the first playable request and reused after that, so the signal is connected
    // once; as a child of this object it is deleted with it.
    if (!m_effect) {
        m_effect = new QSoundEffect(this);
        // A file that turns out unplayable still signals the user.
        connect(m_effect, &QSoundEffect::statusChanged, this, [this] {
            if (m_effect->status() == QSoundEffect::Error) Beep();
        });
    }
    // A new sound cuts the one still playing short.
    m_effect->stop();
    const QUrl source = QUrl::fromLocalFile(info.absoluteFilePath());
    // Setting a source loads the file, so repeating the same sound skips that and just restarts
    // it.
    if (m_effect->source() != source) m_effect->setSource(source);
    m_effect->play();
}

}  // namespace zq
