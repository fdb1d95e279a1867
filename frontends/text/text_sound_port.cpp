/*
 * Hands the path to the printer instead of playing the file.
 */
#include "frontends/text/text_sound_port.h"

namespace zq::text {

void CTextSoundPort::Play(const std::string& path) { m_printer.Sound(path); }

}  // namespace zq::text
