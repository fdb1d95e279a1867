#pragma once
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>

#include "ui/messaging/history_view.h"
#include "frontends/qt/messaging/rich_edit_ctrl_ex.h"
#include "frontends/qt/messaging/chat_menu_popup.h"

class QLineEdit;

namespace zq {

class CSkinImageButton;
class CSkinSmallButton;

// The history viewer's panel (template 138): a caption-less window kept under its chat window, with the
// display, the paging, search and save buttons and the search edit. Buttons go to the bound CHistoryDlg.
// Found by its object name "history-<friend id>".
class CHistoryDlgView : public QWidget, public IHistoryView {
    Q_OBJECT
public:
    // `chatWindow` owns the panel as a window of its own that stays above it (may be nullptr).
    CHistoryDlgView(int32_t friendId, QWidget* chatWindow);
    ~CHistoryDlgView() override;

    CHistoryDlg* Dlg() const { return m_dlg; }
    CRichEditCtrlEx* Display() const { return m_display; }
    QLineEdit* SearchEdit() const { return m_search; }
    QWidget* Control(int id) const;
    void SetMenuRunner(ChatMenuRunner runner) { m_menuRunner = std::move(runner); }

    // The save dialog's filter in the platform's form ("text|pattern|...|") as Qt name filters.
    static QStringList NameFilters(const std::string& gbkFilter);

    void Bind(CHistoryDlg* dlg) override;
    void SetWindowRect(const SkinRect& rect) override;
    void Show() override { show(); }
    void Hide() override { hide(); }
    bool IsVisible() const override { return isVisible(); }
    void AppendMessage(const std::string& header, const std::string& body, const ChatTextStyle& style) override;
    void ClearDisplay() override;
    std::string SearchText() const override;
    std::optional<std::string> AskSaveFileName(const std::string& filter, const std::string& extension) override;
    bool TakeRightClick() override;
    int PopupMenu(const std::vector<ChatMenuItem>& items) override;
    void CopySelection() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void MakeControls();
    void Layout();
    void OnClicked(int id);

    int32_t m_friendId;
    CHistoryDlg* m_dlg = nullptr;
    CRichEditCtrlEx* m_display = nullptr;
    QLineEdit* m_search = nullptr;
    std::map<int, QWidget*> m_controls;
    std::unique_ptr<CSkinImageButton> m_searchButton;
    std::map<int, std::unique_ptr<CSkinSmallButton>> m_smallButtons;
    ChatMenuRunner m_menuRunner;
};

}  // namespace zq
