#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ui/messaging/chat_text_style.h"
#include "ui/messaging/chat_view.h"
#include "ui/shell/skin_canvas.h"

namespace zq {

class CHistoryDlg;

// What CHistoryDlg asks of its panel. Texts are GBK.
class IHistoryView {
public:
    virtual ~IHistoryView() = default;

    // The panel's events (buttons, sizes) go to `dlg`; nullptr when it goes.
    virtual void Bind(CHistoryDlg* dlg) { (void)dlg; }

    virtual void SetWindowRect(const SkinRect& rect) = 0;  // screen
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;

    virtual void AppendMessage(const std::string& header, const std::string& body, const ChatTextStyle& style) = 0;
    virtual void ClearDisplay() = 0;
    virtual std::string SearchText() const = 0;

    // The platform's save dialog (filter, default extension); none when the user cancels.
    virtual std::optional<std::string> AskSaveFileName(const std::string& filter, const std::string& extension) = 0;

    virtual bool TakeRightClick() = 0;  // the display's right-button flag, read and cleared
    virtual int PopupMenu(const std::vector<ChatMenuItem>& items) = 0;
    virtual void CopySelection() = 0;
};

}  // namespace zq
