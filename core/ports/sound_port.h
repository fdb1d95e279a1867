#pragma once
#include <string>

namespace zq {

// Sounds of the message signals (QSoundEffect in zq). Silent on machines without an audio device.
class ISoundPort {
public:
    virtual ~ISoundPort() = default;
    // Starts playing the file and returns at once; a file that is missing or cannot be played gives the
    // system beep instead. A new call may cut a sound still playing short.
    virtual void Play(const std::string& path) = 0;
};

}  // namespace zq
