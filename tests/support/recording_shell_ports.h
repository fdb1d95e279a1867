#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/ports/hot_key_port.h"
#include "core/ports/sound_port.h"
#include "core/ports/tray_port.h"

namespace zq::test {

// The notification-area icon, recorded. Icons listed in `unloadable` fail to show; `acceptAdd` false
// plays a platform without a notification area.
class CRecordingTray : public ITrayPort {
public:
    struct Added {
        int id;
        TrayIcon icon;
        std::string gbkTip;
    };
    bool acceptAdd = true;
    std::vector<TrayIcon> unloadable;
    std::vector<Added> adds;
    std::vector<TrayIcon> shown;  // every icon shown after Add, in order
    int removes = 0;
    bool present = false;

    bool Add(int id, const TrayIcon& icon, const std::string& gbkTip) override {
        adds.push_back({id, icon, gbkTip});
        present = acceptAdd;
        if (present) m_current = icon;
        return acceptAdd;
    }
    bool ShowIcon(const TrayIcon& icon) override {
        for (const TrayIcon& u : unloadable)
            if (u == icon) return false;
        shown.push_back(icon);
        m_current = icon;
        return true;
    }
    void Remove() override {
        ++removes;
        present = false;
    }
    // What the notification area shows now.
    TrayIcon Current() const { return m_current; }
    int CallCount() const { return int(adds.size() + shown.size()) + removes; }

private:
    TrayIcon m_current;
};

// Global hot keys, recorded; combinations in `taken` are refused, as when another program holds them.
class CRecordingHotKeys : public IHotKeyPort {
public:
    struct Registration {
        uint16_t id;
        int modifiers;
        int virtualKey;
        bool operator==(const Registration&) const = default;
    };
    uint16_t atomValue = 0xC123;
    std::vector<std::string> atoms;
    std::vector<Registration> registrations;  // every attempt, refused ones included
    std::vector<Registration> taken;
    std::vector<uint16_t> unregistrations;
    std::vector<std::string> calls;  // "atom", "register", "unregister", in order

    uint16_t AddAtom(const std::string& name) override {
        atoms.push_back(name);
        calls.push_back("atom");
        return atomValue;
    }
    bool Register(uint16_t id, int modifiers, int virtualKey) override {
        const Registration r{id, modifiers, virtualKey};
        registrations.push_back(r);
        calls.push_back("register");
        for (const Registration& t : taken)
            if (t.modifiers == modifiers && t.virtualKey == virtualKey) return false;
        return true;
    }
    void Unregister(uint16_t id) override {
        unregistrations.push_back(id);
        calls.push_back("unregister");
    }
};

// Sounds asked for, by path.
class CRecordingSound : public ISoundPort {
public:
    std::vector<std::string> played;
    void Play(const std::string& path) override { played.push_back(path); }
};

}  // namespace zq::test
