#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

// Numbered resources: pictures are PNG files named by their number, menus and dialog templates are data
// files; all of it lives in one resource folder (see ResourceRoot).
enum class ResourceKind { kBitmap, kIcon, kCursor };

// $ZQ_RESOURCE_DIR when set, else <executable>/../share/zq/resources (an installed program), else the
// checkout's resources/ (development builds), else the configured install prefix's share/zq/resources.
std::string ResourceRoot();
// <root>/bitmaps/<id>.png, <root>/icons/<id>.png, <root>/cursors/<id>.png
std::string ResourcePath(ResourceKind kind, int id);

struct DialogControl {
    int id = 0;  // -1: a static text without an id of its own
    std::string kind;  // "button", "check", "radio", "static", "edit", "list", "combo", "tree", "hotkey", "richedit", "browser"
    int x = 0, y = 0, width = 0, height = 0;  // pixels, client coordinates
    std::string text;  // UTF-8
    // Comma-separated flags: hidden, group, readonly, multiline, wantreturn, autovscroll, ownerdraw, dropdown,
    // runtime (the window creates the control itself; the rectangle is its initial one).
    std::string style;
    bool HasStyle(std::string_view flag) const {
        for (std::size_t start = 0; start <= style.size();) {
            std::size_t end = style.find(',', start);
            if (end == std::string::npos) end = style.size();
            if (std::string_view(style).substr(start, end - start) == flag) return true;
            start = end + 1;
        }
        return false;
    }
};

struct DialogTemplate {
    int id = 0;
    int width = 0, height = 0;  // client area in pixels
    int dluWidth = 0, dluHeight = 0;  // the size in dialog units when the template is defined in them, else 0
    bool sizeChosen = false;  // the size is the skin's choice, nothing relies on it
    std::vector<DialogControl> controls;
    const DialogControl* Control(int controlId) const {
        for (const auto& c : controls)
            if (c.id == controlId) return &c;
        return nullptr;
    }
};

struct MenuItem {
    int id = 0;  // 0 for a separator or a sub-menu
    std::string text;  // UTF-8, with the "&" mnemonic marks as the menu resource has them
    bool separator = false;
    std::vector<MenuItem> children;  // a pop-up sub-menu when not empty
};

// Read from <root>/dialogs.txt and <root>/menus.txt (formats documented at the top of each file), parsed
// once per resource folder and cached. A line that does not parse is skipped; the rest stays usable.
std::optional<DialogTemplate> FindDialogTemplate(int id);
// The menu's top-level entries: the pop-ups the windows show (text = the pop-up's name, children = items).
std::optional<std::vector<MenuItem>> FindMenu(int id);

}  // namespace zq
