#pragma once
#include "core/ports/sound_port.h"
#include "frontends/text/console_printer.h"

namespace zq::text {

// Sounds as lines: the file that would play.
class CTextSoundPort : public ISoundPort {
public:
    explicit CTextSoundPort(CConsolePrinter& printer) : m_printer(printer) {}
    void Play(const std::string& path) override;

private:
    CConsolePrinter& m_printer;
};

}  // namespace zq::text
