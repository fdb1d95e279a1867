#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/ports/hot_key_port.h"
#include "frontends/text/console_printer.h"

namespace zq::text {

// Hot keys without a key grab: a table of the registered combinations (a combination already in it is taken)
// and a line for each change. Pressing one is the "hotkey" command.
class CTextHotKeyPort : public IHotKeyPort {
public:
    explicit CTextHotKeyPort(CConsolePrinter& printer) : m_printer(printer) {}

    uint16_t AddAtom(const std::string& name) override;
    bool Register(uint16_t id, int modifiers, int virtualKey) override;
    void Unregister(uint16_t id) override;

    struct Entry {
        uint16_t id;
        int modifiers;
        int virtualKey;
    };
    const std::vector<Entry>& Registered() const { return m_registered; }

private:
    static constexpr uint16_t kFirstAtom = 0xC000;  // global string atoms start here

    CConsolePrinter& m_printer;
    std::map<std::string, uint16_t> m_atoms;
    std::vector<Entry> m_registered;
};

}  // namespace zq::text
