/*
 * Finds the resource folder and serves dialog templates and menus from two text files in it. A
 * lookup asks ResourceRoot for the folder, CatalogFor parses both files on the first request for
 * that folder, and later lookups read the cached maps. The parsers split each line into words with
 * NextWord and pass over lines they cannot use. Callers receive copies, so changing a result
 * leaves the cache as it was.
 */
#include "ui/shell/resource_catalog.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

#include "platform/program_folder.h"

namespace zq {

namespace {
// Opens the file for reading, so one that cannot be read counts as absent.
bool Exists(const std::string& path) { return std::ifstream(path).good(); }

struct Catalog {
    std::map<int, DialogTemplate> dialogs;
    std::map<int, std::vector<MenuItem>> menus;
};

// Splits off the next space-delimited word of `rest`; `rest` keeps what follows the single space after it.
std::string_view NextWord(std::string_view& rest) {
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
    const std::string_view word = rest.substr(0, end);
    // Only one delimiter is dropped, so further spaces stay part of a following text: from "5
    // Open" the word is "5" and " Open" remains.
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
    return word;
}

// Accepts the word only when all of it is a number. "12x" returns false although out already holds
// 12, so out means nothing after a failure.
bool ToInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // The file is read in binary mode, so a Windows line end leaves a carriage return that
        // would stick to the last word.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    // Drops a UTF-8 byte order mark, which would otherwise become part of the first keyword and
    // hide that line.
    if (!lines.empty() && lines.front().rfind("\xEF\xBB\xBF", 0) == 0) lines.front().erase(0, 3);
    return lines;
}

bool IsBlankOrComment(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    return line.empty() || line.front() == '#';
}

// dialog <id> <width> <height> <size>, control ... , end. The first definition of an id wins.
void ParseDialogs(const std::string& path, Catalog& catalog) {
    std::optional<DialogTemplate> open;
    auto close = [&] {
        // emplace leaves an existing entry alone, which is what makes the first definition win.
        if (open) catalog.dialogs.emplace(open->id, std::move(*open));
        open.reset();
    };
    for (const std::string& line : ReadLines(path)) {
        if (IsBlankOrComment(line)) continue;
        std::string_view rest = line;
        const std::string_view keyword = NextWord(rest);
        if (keyword == "dialog") {
            // A new header also ends a dialog that lacks its "end" line. After a malformed header
            // nothing is open, so the control lines below it are ignored.
            close();
            DialogTemplate t;
            // The words are read strictly from left to right; the first bad number stops the chain
            // and leaves size empty, which ends in the malformed branch below.
            const std::string_view size = (ToInt(NextWord(rest), t.id) && ToInt(NextWord(rest), t.width) &&
                                           ToInt(NextWord(rest), t.height)) ? NextWord(rest) : std::string_view();
            if (size == "chosen") {
                t.sizeChosen = true;
            } else if (size.rfind("dlu=", 0) == 0) {
                // For "dlu=200x150" dims is "200x150" and x is 3, giving a width of 200 and a
                // height of 150.
                const std::string_view dims = size.substr(4);
                const std::size_t x = dims.find('x');
                if (x == std::string_view::npos || !ToInt(dims.substr(0, x), t.dluWidth) ||
                    !ToInt(dims.substr(x + 1), t.dluHeight))
                    continue;
            } else if (size != "given") {
                continue;  // malformed header: its controls land nowhere
            }
            if (t.width <= 0 || t.height <= 0) continue;
            open = std::move(t);
        } else if (keyword == "control" && open) {
            DialogControl c;
            if (!ToInt(NextWord(rest), c.id)) continue;
            c.kind = std::string(NextWord(rest));
            if (c.kind.empty() || !ToInt(NextWord(rest), c.x) || !ToInt(NextWord(rest), c.y) ||
                !ToInt(NextWord(rest), c.width) || !ToInt(NextWord(rest), c.height))
                continue;
            const std::string_view style = NextWord(rest);
            if (style.empty()) continue;
            // A lone "-" holds the place of an empty style, so that the text can still follow it:
            // "control 7 button 10 20 60 18 - Save all" has no style and the text "Save all".
            if (style != "-") c.style = std::string(style);
            c.text = std::string(rest);
            open->controls.push_back(std::move(c));
        } else if (keyword == "end") {
            close();
        }
    }
    // Keeps a last dialog whose "end" is missing at the end of the file.
    close();
}

// menu <id>, popup <text>, item <id> <text>, separator, end.
void ParseMenus(const std::string& path, Catalog& catalog) {
    int menuId = 0;
    bool inMenu = false;
    std::vector<MenuItem> top;
    std::vector<MenuItem> stack;  // open pop-ups, innermost last
    // Adds an entry to the innermost open pop-up, or to the top level when none is open.
    auto append = [&](MenuItem item) {
        if (stack.empty()) top.push_back(std::move(item));
        else stack.back().children.push_back(std::move(item));
    };
    auto closeMenu = [&] {
        while (!stack.empty()) {
            // The pop-up leaves the stack before append runs, since append would otherwise put it
            // among its own children.
            MenuItem popup = std::move(stack.back());
            stack.pop_back();
            append(std::move(popup));
        }
        // As with dialogs, the first menu with a given id stays.
        if (inMenu) catalog.menus.emplace(menuId, std::move(top));
        top.clear();
        inMenu = false;
    };
    for (const std::string& line : ReadLines(path)) {
        if (IsBlankOrComment(line)) continue;
        std::string_view rest = line;
        const std::string_view keyword = NextWord(rest);
        if (keyword == "menu") {
            closeMenu();
            // With an unreadable id inMenu stays false, and the lines up to the next valid "menu"
            // are skipped.
            inMenu = ToInt(NextWord(rest), menuId);
        } else if (!inMenu) {
            continue;
        } else if (keyword == "popup") {
            MenuItem popup;
            popup.text = std::string(rest);
            stack.push_back(std::move(popup));
        } else if (keyword == "item") {
            MenuItem item;
            if (!ToInt(NextWord(rest), item.id)) continue;
            item.text = std::string(rest);
            append(std::move(item));
        } else if (keyword == "separator") {
            MenuItem sep;
            sep.separator = true;
            append(std::move(sep));
        } else if (keyword == "end") {
            // One keyword closes both levels. After "menu 5", "popup File", "item 1 Open", the
            // first "end" moves File with its item to the top level and the second stores menu 5.
            if (stack.empty()) {
                closeMenu();
            } else {
                MenuItem popup = std::move(stack.back());
                stack.pop_back();
                append(std::move(popup));
            }
        }
    }
    closeMenu();
}

// One parsed catalogue per resource folder, so a changed $ZQ_RESOURCE_DIR is honoured.
const Catalog& CatalogFor(const std::string& root) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Catalog>> catalogs;
    // The lock covers lookup and parsing, so two threads cannot build the same catalogue twice.
    // The returned reference outlives the lock because a catalogue is neither replaced nor changed
    // once built.
    const std::lock_guard<std::mutex> lock(mutex);
    auto& slot = catalogs[root];
    if (!slot) {
        // A missing file yields no lines, and the empty result is cached as well; a file added
        // later is not noticed for this folder.
        slot = std::make_unique<Catalog>();
        ParseDialogs(root + "/dialogs.txt", *slot);
        ParseMenus(root + "/menus.txt", *slot);
    }
    return *slot;
}
}  // namespace

std::string ResourceRoot() {
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("ZQ_RESOURCE_DIR"); env && *env) return env;
    // An installed program (<prefix>/bin) finds its prefix's files wherever the prefix was moved to.
    if (const std::string exe = ExecutableFolder(); !exe.empty()) {
        // No slash is inserted here, so the executable's folder has to end with one.
        const std::string installed = exe + "../share/zq/resources";
        if (Exists(installed + "/manifest.tsv")) return installed;
    }
    const std::string source = std::string(ZQ_SOURCE_DIR) + "/resources";
    if (Exists(source + "/manifest.tsv")) return source;
    // The last resort is returned without looking for a manifest, so the result may name a folder
    // that does not exist.
    return std::string(ZQ_SHARE_DIR) + "/resources";
}

std::string ResourcePath(ResourceKind kind, int id) {
    const char* folder = kind == ResourceKind::kBitmap ? "bitmaps" : kind == ResourceKind::kIcon ? "icons" : "cursors";
    // Only builds the name; whether the picture exists shows when the caller loads it.
    return ResourceRoot() + "/" + folder + "/" + std::to_string(id) + ".png";
}

std::optional<DialogTemplate> FindDialogTemplate(int id) {
    const Catalog& catalog = CatalogFor(ResourceRoot());
    const auto it = catalog.dialogs.find(id);
    if (it == catalog.dialogs.end()) return std::nullopt;
    return it->second;
}

std::optional<std::vector<MenuItem>> FindMenu(int id) {
    const Catalog& catalog = CatalogFor(ResourceRoot());
    const auto it = catalog.menus.find(id);
    if (it == catalog.menus.end()) return std::nullopt;
    return it->second;
}

}  // namespace zq
