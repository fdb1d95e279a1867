#pragma once
#include <string>

#include "ui/shell/friend_tree.h"
#include "frontends/text/console_printer.h"

namespace zq::text {

// The friend tree as lines: both groups with their header texts and every record, printed when the tree
// changes and it differs from what was printed last.
class CTextFriendTreeView : public IFriendTreeView {
public:
    explicit CTextFriendTreeView(CConsolePrinter& printer) : m_printer(printer) {}
    void SetTree(const CFriendTree* tree) { m_tree = tree; }
    void Refresh() override;
    // Both groups in one line: "HEADER: NICK(ID,online) ... | HEADER: NICK(ID) ...".
    static std::string Text(const CFriendTree& tree);

private:
    CConsolePrinter& m_printer;
    const CFriendTree* m_tree = nullptr;
    std::string m_last;
};

}  // namespace zq::text
