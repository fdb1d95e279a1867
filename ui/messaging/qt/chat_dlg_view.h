#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "ui/messaging/chat_view.h"
#include "ui/messaging/qt/rich_edit_ctrl_ex.h"
#include "ui/messaging/qt/chat_menu_popup.h"
#include "ui/shell/qt/skin_dialog_view.h"

class QAbstractButton;

namespace zq {

class CSkinEditView;
class CSkinImageButton;
class CSkinTextButton;

// The chat window (template 136) on the skinned dialog: the display, the input, the buttons, the panels.
// Keys, clicks, moves, sizes and close go to the bound CChatDlg, which lays the window out; this only
// translates events and paints. Found by its object name "chat-<friend id>".
class CChatDlgView : public CSkinDialogView, public IChatView {
    Q_OBJECT
public:
    explicit CChatDlgView(int32_t friendId, QWidget* parent = nullptr);
    ~CChatDlgView() override;

    CChatDlg* Dlg() const { return m_dlg; }
    int32_t FriendId() const { return m_friendId; }
    CRichEditCtrlEx* Display() const { return m_display; }
    CSkinEditView* Input() const { return m_input; }
    // A control of the template (buttons, input, display); nullptr for other ids.
    QWidget* Control(int id) const;
    void SetMenuRunner(ChatMenuRunner runner) { m_menuRunner = std::move(runner); }

    // The emoticon button: the picker, then the chosen code typed over the input's selection.
    void OnFaceButton();
    // The font button: the font dialog rewrites the window's own style; after OK the input has the focus.
    void OnFontButton();
    // The code of a chosen picture replaces the input's selection (one undo step); the input gets the focus.
    void InsertFaceCode(const std::string& gbkCode);

    // IChatView
    void Bind(CChatDlg* dlg) override;
    void SetTitle(const std::string& gbk) override;
    void SetSendToolTip(const std::string& gbk) override;
    SkinRect WindowRect() const override { return CSkinDialogView::WindowRect(); }
    void SetWindowRect(const SkinRect& rect) override;
    SkinRect ControlRect(int id) const override;
    void MoveControl(int id, const SkinRect& rect) override;
    void ShowDisplay(bool shown) override;
    void Invalidate() override { update(); }
    void Show() override;
    void Hide() override { hide(); }
    bool IsVisible() const override { return isVisible(); }
    void BringToFront() override;
    bool IsForeground() const override { return isActiveWindow(); }
    void Flash() override;
    void AppendMessage(const std::string& header, const std::string& body, const ChatTextStyle& style) override;
    void ClearDisplay() override;
    std::string InputText() const override;
    void SetInputText(const std::string& gbk) override;
    std::string InputUtf8() const override;
    void MarkUnsendable(const std::vector<TextRange>& ranges) override;
    int InputSelectionStart() const override;
    void SetInputCaret(int position) override;
    void ScrollInputCaret() override;
    bool InputHasFocus() const override;
    void FocusInput() override;
    bool TakeRightClick(int controlId) override;
    bool HasSelection(int controlId) const override;
    bool ClipboardHasText() const override;
    int PopupMenu(const std::vector<ChatMenuItem>& items) override;
    void EditCommand(int controlId, int command) override;

    // ISkinDialogView: the caption's close button and the border resize go to the chat window.
    void SendSysCommand(SysCommand command) override;
    void MoveWindow(const SkinRect& windowRect) override;

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class CChatSkin;

    void MakeControls();
    void OnClicked(int id);
    void Watch(QWidget* control);

    int32_t m_friendId;
    CChatDlg* m_dlg = nullptr;
    std::unique_ptr<CChatSkin> m_skin;
    CRichEditCtrlEx* m_display = nullptr;
    CSkinEditView* m_input = nullptr;
    std::map<int, QWidget*> m_controls;
    std::map<int, std::unique_ptr<CSkinImageButton>> m_imageButtons;
    std::map<int, std::unique_ptr<CSkinTextButton>> m_textButtons;
    ChatMenuRunner m_menuRunner;
    bool m_placed = false;  // centred on the desktop at the first show
    bool m_sizing = false;  // inside the chat window's size handling
};

}  // namespace zq
