#include "ui/shell/resource_catalog.h"

#include <cstdlib>
#include <fstream>

namespace zq {

namespace {
bool Exists(const std::string& path) { return std::ifstream(path).good(); }
}  // namespace

std::string ResourceRoot() {
    if (const char* env = std::getenv("ZQ_RESOURCE_DIR"); env && *env) return env;
    const std::string source = std::string(ZQ_SOURCE_DIR) + "/resources";
    if (Exists(source + "/manifest.tsv")) return source;
    return std::string(ZQ_SHARE_DIR) + "/resources";
}

std::string ResourcePath(ResourceKind kind, int id) {
    const char* folder = kind == ResourceKind::kBitmap ? "bitmaps" : kind == ResourceKind::kIcon ? "icons" : "cursors";
    return ResourceRoot() + "/" + folder + "/" + std::to_string(id) + ".png";
}

// Filled in by the resource data reader.
std::optional<DialogTemplate> FindDialogTemplate(int) { return std::nullopt; }
std::optional<std::vector<MenuItem>> FindMenu(int) { return std::nullopt; }

}  // namespace zq
