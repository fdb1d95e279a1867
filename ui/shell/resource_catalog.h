#pragma once
#include <optional>
#include <string>
#include <vector>

namespace zq {

// Numbered resources: pictures are PNG files named by their number, menus and dialog templates are data
// files; all of it lives in one resource folder (see ResourceRoot).
enum class ResourceKind { kBitmap, kIcon, kCursor };

// $ZQ_RESOURCE_DIR when set, else the checkout's resources/ (development builds), else the install
// prefix's share/zq/resources.
std::string ResourceRoot();
// <root>/bitmaps/<id>.png, <root>/icons/<id>.png, <root>/cursors/<id>.png
std::string ResourcePath(ResourceKind kind, int id);

struct DialogControl {
    int id = 0;
    std::string kind;  // "button", "static", "edit", "list", "tree", "custom", ...
    int x = 0, y = 0, width = 0, height = 0;
    std::string text;  // UTF-8
};

struct DialogTemplate {
    int id = 0;
    int width = 0, height = 0;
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

std::optional<DialogTemplate> FindDialogTemplate(int id);
std::optional<std::vector<MenuItem>> FindMenu(int id);

}  // namespace zq
