// Arbitrary bytes as a history file: every record kept reads back inside the held bytes, those bytes
// load again to the same records without a fault, and a line appended to them is found after a reload.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ui/messaging/chat_history.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zq::CChatHistory history;
    history.Load(std::string(reinterpret_cast<const char*>(data), size));
    const std::string_view held = history.Bytes();
    for (size_t i = 0; i < history.size(); ++i) {
        const zq::ChatRecodeView r = history[i];
        for (std::string_view text : {r.m_senderName, r.m_text})
            if (text.data() < held.data() || text.data() + text.size() > held.data() + held.size()) std::abort();
    }

    zq::CChatHistory again;
    if (again.Load(std::string(held)) != zq::CArchiveReader::Error::kNone || again.size() != history.size())
        std::abort();
    for (size_t i = 0; i < history.size(); ++i)
        if (!(again[i] == history[i])) std::abort();

    again.Add(-7, "name", 12345, std::string_view(reinterpret_cast<const char*>(data), size < 300 ? size : 300));
    zq::CChatHistory grown;
    if (grown.Load(std::string(again.Bytes())) != zq::CArchiveReader::Error::kNone || grown.size() != history.size() + 1 ||
        !(grown[history.size()] == again[history.size()]))
        std::abort();
    return 0;
}
