// zq-text commands of the add-friend confirmation and the invitation windows.

#include <cstdlib>
#include <optional>

#include "platform/gbk_text.h"
#include "ui/messaging/add_friend_dlg.h"
#include "ui/messaging/invite_dlg.h"
#include "ui/text/text_request_views.h"
#include "ui/text/buddy_commands.h"

namespace zq::text {

namespace {

// "ID" or "ID TEXT": the id and the rest of the line after it.
std::optional<int32_t> SplitId(const std::string& rest, std::string& text) {
    // For "12 hello there" the word is "12" and the text "hello there"; for "12" alone, find gives
    // npos, so the word is the whole line and the text is empty. Only the first space separates,
    // so further spaces stay in the text.
    const size_t space = rest.find(' ');
    const std::string word = rest.substr(0, space);
    text = space == std::string::npos ? std::string() : rest.substr(space + 1);
    // strtol on an empty word would give 0 with the end at the terminator, which would pass the
    // check below as id 0. A line that starts with a space also ends here.
    if (word.empty()) return std::nullopt;
    char* end = nullptr;
    const long id = std::strtol(word.c_str(), &end, 10);
    // The number must fill the word: "12x" stops at the x and gives no id.
    if (*end != '\0') return std::nullopt;
    return int32_t(id);
}

}  // namespace

void AddRequestCommands(CCommandInterpreter& commands, CMainDlg& dlg, CConsolePrinter& printer) {
    dlg.Requests().SetViews(dlg.Views().requests);

    // The open confirmation of a target, or an error line.
    auto addFriend = [&dlg, &printer](const std::string& rest, std::string& text) -> CAddFriendDlg* {
        const std::optional<int32_t> id = SplitId(rest, text);
        CAddFriendDlg* d = id ? dlg.Requests().FindAddFriendWindow(*id) : nullptr;
        // A window object can exist while its view is hidden, so being found isn't enough. A
        // malformed id, an unknown id and a hidden window all give the same error line.
        if (!d || !d->DlgView().IsVisible()) {
            printer.Error("no add-friend confirmation is open for that id");
            return nullptr;
        }
        return d;
    };
    // The handler holds a copy of addFriend, which itself refers to dlg and printer, so both must
    // live as long as commands can be run.
    commands.AddCommand("add-friend-send", "add-friend-send ID [TEXT]",
                        "\"确定\" of the add-friend confirmation for ID: sends the request with TEXT",
                        [addFriend](const std::string& rest) {
                            std::string text;
                            if (CAddFriendDlg* d = addFriend(rest, text)) {
                                // The text view takes the UTF-8 as typed, so characters that GBK
                                // lacks are still there to be marked as unsendable; any other view
                                // gets GBK. The message is set before the OK command, and without
                                // TEXT it is set to empty, replacing what was there.
                                if (auto* view = dynamic_cast<CTextAddFriendView*>(&d->DlgView()))
                                    view->SetMessageUtf8(text);
                                else
                                    d->DlgView().SetControlText(CAddFriendDlg::kMessageEditId, Utf8ToGbk(text));
                                d->OnCommand(CAddFriendDlg::kOkId);
                            }
                        });
    commands.AddCommand("add-friend-cancel", "add-friend-cancel ID", "\"取消\" of the add-friend confirmation for ID",
                        [addFriend](const std::string& rest) {
                            std::string text;
                            // Text after the id is ignored here, unlike in the invitation commands
                            // below.
                            if (CAddFriendDlg* d = addFriend(rest, text)) d->OnCommand(CAddFriendDlg::kCancelId);
                        });

    struct InviteCommand {
        const char* name;
        const char* text;
        void (*act)(CInviteDlg&);
    };
    // The lambdas capture nothing, which lets them convert to the plain function pointers of the
    // table.
    static const InviteCommand invite[] = {
        {"invite-accept", "\"同意\" of the invitation of ID: accepts", [](CInviteDlg& d) { d.OnAccept(); }},
        {"invite-refuse", "\"拒绝\" of the invitation of ID: refuses", [](CInviteDlg& d) { d.OnRefuse(); }},
        {"invite-close", "the close button of the invitation of ID: refuses", [](CInviteDlg& d) { d.OnClose(); }},
        {"invite-profile", "a click on the inviter's line of the invitation of ID: asks for his profile",
         [](CInviteDlg& d) {
             // The click is placed on the top left corner of the clickable line, given for both
             // coordinate pairs.
             const SkinRect r = d.ClickRect();
             d.OnLButtonDown(r.left, r.top, r.left, r.top);
         }},
    };
    for (const InviteCommand& c : invite) {
        // The entry is captured by value, so each handler keeps its own name and action.
        commands.AddCommand(c.name, std::string(c.name) + " ID", c.text, [&dlg, &printer, c](const std::string& rest) {
            std::string text;
            const std::optional<int32_t> id = SplitId(rest, text);
            // These commands take nothing but an id: "invite-accept 12 now" looks up no window and
            // ends in the error line.
            CInviteDlg* d = id && text.empty() ? dlg.Requests().FindInvitationWindow(*id) : nullptr;
            if (!d || !d->DlgView().IsVisible()) {
                printer.Error(std::string(c.name) + ": no invitation is open for that id");
                return;
            }
            c.act(*d);
        });
    }
}

}  // namespace zq::text
