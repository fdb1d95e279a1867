// zq-text commands of the friend and blacklist menus, the tree and the notice windows.

#include <cstdlib>
#include <optional>

#include "platform/gbk_text.h"
#include "protocol/friend_info.h"
#include "ui/shell/sys_msg_dlg.h"
#include "frontends/text/buddy_commands.h"
#include "frontends/text/text_friend_tree_view.h"

namespace zq::text {

namespace {

// The whole word must be a base 10 number: "123" gives 123, while "12x" leaves end at the x and
// gives nothing. The empty word is refused first, because strtol would leave end on its terminator
// and the word would pass as id 0.
std::optional<int32_t> IdOf(const std::string& word) {
    if (word.empty()) return std::nullopt;
    char* end = nullptr;
    const long id = std::strtol(word.c_str(), &end, 10);
    if (*end != '\0') return std::nullopt;
    return int32_t(id);
}

// Selects the record of `id` in the tree as a click on its row would; false when it is in neither group.
bool Select(CMainDlg& dlg, int32_t id) {
    CFriendTree& tree = dlg.Tree();
    // Friends are searched first, so an id found in both groups selects its friend row.
    if (CFriendInfo* r = tree.FindFriend(id)) {
        tree.SelectItem(FriendTreeItem{FriendGroup::kFriends, r});
        return true;
    }
    if (CFriendInfo* r = tree.FindEnemy(id)) {
        tree.SelectItem(FriendTreeItem{FriendGroup::kEnemies, r});
        return true;
    }
    // No SelectItem call was made on this path, so a failed lookup keeps the earlier selection.
    return false;
}

// The newest notice window still open; with `gift`, the newest that has the view button.
CSysMsgDlg* NewestNotice(CMainDlg& dlg, bool gift) {
    const auto windows = dlg.Presence().NoticeWindows();
    // The back of the list counts as the newest. Closed windows can still be listed and are passed
    // over; with `gift`, so are open ones without the view button.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (!(*it)->Closed() && (!gift || (*it)->ShowViewButton())) return *it;
    return nullptr;
}

}  // namespace

// The handlers keep references to `dlg` and `printer`, so both must outlive the interpreter's
// commands; CTextFrontEnd resets m_commands before m_dlg for this.
void AddListCommands(CCommandInterpreter& commands, CMainDlg& dlg, CConsolePrinter& printer) {
    // The profile and notice windows of the lists and presence areas print through zq-text's shell views.
    dlg.Lists().SetViews(dlg.Views().shell);
    dlg.Presence().SetViews(dlg.Views().shell);

    // Prints on every call, even for an unchanged tree: the static Text bypasses the comparison
    // with the last output that Refresh makes.
    commands.AddCommand("tree", "tree", "prints both groups of the friend tree", [&dlg, &printer](const std::string&) {
        printer.Line("tree", CTextFriendTreeView::Text(dlg.Tree()));
    });
    commands.AddCommand("select", "select ID", "selects the tree row of user ID (a friend or a blacklist entry)",
                        [&dlg, &printer](const std::string& rest) {
                            const std::optional<int32_t> id = IdOf(rest);
                            if (!id || !Select(dlg, *id)) {
                                printer.Error("select needs the id of a listed user: select ID");
                                return;
                            }
                            // Relies on the Select call above having succeeded: the record is read
                            // without a null check.
                            const CFriendInfo* r = dlg.Tree().GetSelectedInfo();
                            printer.Line("select", std::to_string(r->m_userId) + " " + GbkToUtf8(r->m_nickname) +
                                                       (dlg.Tree().IsFriend(*id) ? " friend" : " blacklist"));
                        });

    struct MenuCommand {
        const char* name;
        int id;
        const char* text;
    };
    static const MenuCommand menu[] = {
        {"view-profile", 32773, "\"查看好友资料\"/\"查看黑名单资料\" (32773): asks the server for the profile"},
        {"delete-friend", 32774, "\"删除好友\" (32774), after a confirmation"},
        {"friend-to-blacklist", 32775, "\"移动好友到黑名单\" (32775), after a confirmation"},
        {"blacklist-to-friends", 32776,
         "\"移动黑名单到好友\" (32776), after a confirmation; opens the add-friend confirmation"},
        {"delete-blacklist", 32777, "\"删除黑名单\" (32777), after a confirmation"},
    };
    for (const MenuCommand& m : menu) {
        // The handler copies the row `m`, as the loop's reference is gone when the command runs.
        // `dlg` and `printer` stay references.
        commands.AddCommand(m.name, std::string(m.name) + " [ID]",
                            std::string(m.text) + " on the selected row (ID selects it first)",
                            [&dlg, &printer, m](const std::string& rest) {
                                if (!rest.empty()) {
                                    const std::optional<int32_t> id = IdOf(rest);
                                    // A bad id must return here. Otherwise the menu command, a
                                    // deletion for instance, would act on whichever row was
                                    // selected before.
                                    if (!id || !Select(dlg, *id)) {
                                        printer.Error(std::string(m.name) + " needs the id of a listed user");
                                        return;
                                    }
                                }
                                // Without an ID this acts on the selection left by an earlier
                                // command.
                                dlg.Lists().OnCommand(m.id);
                            });
    }

    commands.AddCommand("notice-view", "notice-view", "\"查看\" of the newest gift notice: opens the gift page",
                        [&dlg, &printer](const std::string&) {
                            // With a gift notice followed by a newer plain one, this takes the
                            // gift notice, since the plain one has no view button.
                            if (CSysMsgDlg* n = NewestNotice(dlg, true))
                                n->OnCommand(CSysMsgDlg::kViewButtonId);
                            else
                                printer.Error("no gift notice is open");
                        });
    commands.AddCommand("notice-close", "notice-close", "\"关闭\" of the newest system-message window",
                        [&dlg, &printer](const std::string&) {
                            // Here the view button doesn't matter, so in that same case the plain
                            // notice is the one closed.
                            if (CSysMsgDlg* n = NewestNotice(dlg, false))
                                n->OnCommand(CSysMsgDlg::kCloseButtonId);
                            else
                                printer.Error("no system-message window is open");
                        });
}

}  // namespace zq::text
