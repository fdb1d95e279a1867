/*
 * Builds the friend tree's one-line text, on demand through Text or from Refresh, which remembers
 * the last line it printed.
 */
#include "frontends/text/text_friend_tree_view.h"

#include "platform/gbk_text.h"
#include "protocol/friend_info.h"

namespace zq::text {

namespace {
std::string Group(const CFriendTree& tree, FriendGroup group) {
    std::string line = GbkToUtf8(tree.GroupText(group)) + ":";
    const auto& records = group == FriendGroup::kFriends ? tree.Friends() : tree.Enemies();
    for (const auto& record : records) {
        line += " " + GbkToUtf8(record->m_nickname) + "(" + std::to_string(record->m_userId);
        // Any m_online value other than 1 shows as offline; blacklist entries show no state.
        if (group == FriendGroup::kFriends) line += record->m_online == 1 ? ",online" : ",offline";
        line += ")";
    }
    return line;
}
}  // namespace

std::string CTextFriendTreeView::Text(const CFriendTree& tree) {
    return Group(tree, FriendGroup::kFriends) + " | " + Group(tree, FriendGroup::kEnemies);
}

void CTextFriendTreeView::Refresh() {
    if (!m_tree) return;
    const std::string text = Text(*m_tree);
    // The text always holds " | ", so it differs from the initially empty m_last and the first
    // refresh prints.
    if (text == m_last) return;
    m_last = text;
    m_printer.Line("tree", text);
}

}  // namespace zq::text
