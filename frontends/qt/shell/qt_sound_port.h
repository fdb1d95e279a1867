#pragma once
#include <QObject>
#include <memory>

#include "core/ports/sound_port.h"

class QSoundEffect;

namespace zq {

// Sounds on QSoundEffect (WAV files). A missing file, or one that cannot be played, gives the system beep;
// without an audio device the client stays silent.
class CQtSoundPort : public QObject, public ISoundPort {
    Q_OBJECT
public:
    explicit CQtSoundPort(QObject* parent = nullptr);
    ~CQtSoundPort() override;

    void Play(const std::string& path) override;
    // How often the beep stood in for a sound.
    int Beeps() const { return m_beeps; }

private:
    void Beep();
    int m_beeps = 0;
    QSoundEffect* m_effect = nullptr;
};

}  // namespace zq
