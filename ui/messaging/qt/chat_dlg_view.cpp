/*
 * Builds the chat window's controls from its dialog template, or from built-in places, and carries
 * events and requests between Qt and CChatDlg. Construction makes the skin and the controls; Bind
 * then connects the dialog, and null checks let the window stand without one. Commands, send keys,
 * moves, sizes and closing go to the dialog, which works back through the view's methods for text,
 * layout and visibility. The font and emoticon choices run here, and only their results go on.
 * Text crosses as GBK with input positions counted in bytes, and m_sizing keeps one layout from
 * starting another.
 */
#include "ui/messaging/qt/chat_dlg_view.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QScreen>
#include <QTextCursor>

#include "ui/messaging/chat_dlg.h"
#include "ui/messaging/qt/face_pictures.h"
#include "ui/messaging/qt/font_dlg_view.h"
#include "ui/messaging/qt/pic_popup_view.h"
#include "ui/messaging/qt/window_text.h"
#include "ui/shell/qt/qt_skin_canvas.h"
#include "ui/shell/qt/skin_button_view.h"
#include "ui/shell/qt/skin_edit_view.h"
#include "ui/shell/resource_catalog.h"
#include "ui/shell/skin_dialog.h"
#include "ui/shell/skin_font.h"
#include "ui/shell/skin_image_button.h"
#include "ui/shell/skin_text_button.h"

namespace zq {

namespace {

// One control to create: MakeControls picks the widget by `id` and prefers the template's place,
// text and hidden style to the values here.
struct ControlPlace {
    int id;
    QRect rect;
    const char* text;  // UTF-8, when the template cannot be read
};

// Template 136 as a fallback for a broken resource folder; the window lays these out anyway.
const ControlPlace kPlaces[] = {
    {CChatDlg::kSend, {344, 260, 69, 30}, "发送"},
    {CChatDlg::kInput, {6, 56, 406, 201}, ""},
    {CChatDlg::kHistoryButton, {6, 260, 69, 30}, "聊天记录"},
    {CChatDlg::kCancel, {268, 260, 69, 30}, "关闭"},
    {CChatDlg::kMessageModeButton, {80, 260, 69, 30}, "消息模式"},
    {CChatDlg::kChatModeButton, {154, 260, 69, 30}, "聊天模式"},
    {CChatDlg::kFontButton, {15, 30, 24, 24}, "字体"},
    {CChatDlg::kFaceButton, {45, 30, 24, 24}, "表情"},
    {CChatDlg::kDisplay, {0, 0, 100, 100}, ""},
};

}  // namespace

// The skinned base of the window, with the chat window's panels and strips over it.
class CChatDlgView::CChatSkin : public CSkinDialog {
public:
    explicit CChatSkin(CChatDlgView& owner) : CSkinDialog(CChatDlg::kTemplateId, owner), m_owner(owner) {
        // Resizable by the borders; the chat window itself refuses narrow widths, the base short heights.
        SetFixedSize(false);
        SetMinSize(0, CChatDlg::kTemplateHeight);
    }
    bool OnEraseBkgnd(ISkinCanvas& dc) override {
        // The base paints first because the dialog's panels go over its background; without a
        // dialog only the plain skin shows.
        CSkinDialog::OnEraseBkgnd(dc);
        if (m_owner.m_dlg) m_owner.m_dlg->DrawBackground(dc);
        return true;
    }

private:
    CChatDlgView& m_owner;
};

CChatDlgView::CChatDlgView(int32_t friendId, QWidget* parent)
    : CSkinDialogView(parent), m_friendId(friendId), m_skin(std::make_unique<CChatSkin>(*this)) {
    setObjectName(QStringLiteral("chat-%1").arg(friendId));
    setModal(false);
    SetSkin(m_skin.get());
    resize(CChatDlg::kTemplateWidth, CChatDlg::kTemplateHeight);
    MakeControls();
    installEventFilter(this);
}

CChatDlgView::~CChatDlgView() {
    // m_skin is destroyed with the members, before the base class's destructor runs, so the base
    // must let go of it first. Clearing m_dlg keeps events raised during the teardown away from
    // the dialog.
    SetSkin(nullptr);
    m_dlg = nullptr;
}

void CChatDlgView::MakeControls() {
    const std::optional<DialogTemplate> t = FindDialogTemplate(CChatDlg::kTemplateId);
    const CSkinFont skinFont;
    const QFont font = CQtSkinCanvas::FontFor(skinFont);
    for (const ControlPlace& place : kPlaces) {
        QRect rect = place.rect;
        QString text = QString::fromUtf8(place.text);
        bool hidden = place.id == CChatDlg::kMessageModeButton || place.id == CChatDlg::kChatModeButton;
        // Decided per control: one that the template lacks keeps its fallback row even when the
        // others were read. The hidden style replaces the default above, which hides just the two
        // mode buttons.
        if (const DialogControl* c = t ? t->Control(place.id) : nullptr) {
            rect = QRect(c->x, c->y, c->width, c->height);
            text = QString::fromStdString(c->text);
            hidden = c->HasStyle("hidden");
        }
        QWidget* control = nullptr;
        switch (place.id) {
            case CChatDlg::kDisplay: {
                m_display = new CRichEditCtrlEx(this);
                control = m_display;
                break;
            }
            case CChatDlg::kInput: {
                m_input = new CSkinEditView(this);
                // Pasted text loses its formatting here, and Tab (below) moves on to the next
                // control instead of typing a tab character.
                m_input->setAcceptRichText(false);
                m_input->setFont(font);
                m_input->setTabChangesFocus(true);
                control = m_input;
                break;
            }
            case CChatDlg::kFontButton:
            case CChatDlg::kFaceButton: {
                // The map entry owns the presenter; the button is only handed a reference to it.
                auto& presenter = m_imageButtons[place.id];
                presenter = std::make_unique<CSkinImageButton>();
                auto* button = new CSkinButtonView(*presenter, place.id, this);
                button->setText(text);  // not drawn: for tools that read the window
                button->setGeometry(rect);
                if (place.id == CChatDlg::kFontButton)
                    presenter->SetBitmaps(CQtSkinBitmaps::Instance(), 209, 210, 211, 209);
                else
                    presenter->SetBitmaps(CQtSkinBitmaps::Instance(), 212, 213, 214, 212);
                connect(button, &QAbstractButton::clicked, this, [this, id = place.id] { OnClicked(id); });
                control = button;
                break;
            }
            default: {
                auto& presenter = m_textButtons[place.id];
                presenter = std::make_unique<CSkinTextButton>();
                auto* button = new CSkinButtonView(*presenter, place.id, this);
                button->setText(text);
                button->setFont(font);
                button->setGeometry(rect);
                presenter->OnAttached(CQtSkinBitmaps::Instance());
                connect(button, &QAbstractButton::clicked, this, [this, id = place.id] { OnClicked(id); });
                control = button;
                break;
            }
        }
        // Equal minimum and maximum sizes mean a fixed size, so only the corner is taken from the
        // template or the fallback row.
        if (control->minimumSize() == control->maximumSize())
            control->move(rect.topLeft());  // a button sized by its picture
        else
            control->setGeometry(rect);
        control->setVisible(!hidden);
        m_controls[place.id] = control;
        Watch(control);
    }
}

// Qt sends a key to the focused control first, so a filter on the window alone would see the send
// keys too late.
void CChatDlgView::Watch(QWidget* control) { control->installEventFilter(this); }

QWidget* CChatDlgView::Control(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

// The emoticon and font buttons are handled here; other ids, such as send and close, are commands
// for the dialog and are dropped while none is bound.
void CChatDlgView::OnClicked(int id) {
    if (id == CChatDlg::kFaceButton) {
        OnFaceButton();
        return;
    }
    if (id == CChatDlg::kFontButton) {
        OnFontButton();
        return;
    }
    if (m_dlg) m_dlg->OnCommand(id);
}

void CChatDlgView::OnFaceButton() {
    const int chosen = RunPicPopup(Control(CChatDlg::kFaceButton), FacePictureList(), FaceToolTips());
    const CFaceCatalog& catalog = ProgramFaces().Catalog();
    // Only an index inside the catalogue inserts something: with 90 entries, 0 to 89. A face
    // without a code is skipped below.
    if (chosen < 0 || chosen >= catalog.EntryCount()) return;
    const std::string& code = catalog.Entry(chosen).m_code;
    if (!code.empty()) InsertFaceCode(code);
}

void CChatDlgView::OnFontButton() {
    if (!m_dlg) return;
    // Works on a copy: fields other than height and colour keep their values, and when RunFontDlg
    // returns false the dialog's style stays as it was.
    ChatTextStyle style = m_dlg->OwnStyle();
    int height = style.m_height;
    SkinRgb colour = style.m_colour;
    if (!RunFontDlg(this, height, colour)) return;
    style.m_height = height;
    style.m_colour = colour;
    m_dlg->SetOwnStyle(style);
    // Back to typing: left on the font button, the next key would be lost and a space would reopen it.
    FocusInput();
}

void CChatDlgView::InsertFaceCode(const std::string& gbkCode) {
    // textCursor() returns a copy, so it is set back to leave the caret behind the code.
    // insertText replaces a selection, if there is one.
    QTextCursor cursor = m_input->textCursor();
    cursor.insertText(CQtSkinCanvas::FromGbk(gbkCode));
    m_input->setTextCursor(cursor);
    m_input->setFocus(Qt::OtherFocusReason);
}

void CChatDlgView::Bind(CChatDlg* dlg) {
    // Stored before InitDialog, so events raised during it already reach the dialog; when
    // unbinding, it is null before hide() for the same reason.
    m_dlg = dlg;
    if (dlg) {
        InitDialog();
    } else {
        hide();
    }
}

void CChatDlgView::SetTitle(const std::string& gbk) { SetWindowText(gbk); }

void CChatDlgView::SetSendToolTip(const std::string& gbk) {
    const auto it = m_textButtons.find(CChatDlg::kSend);
    if (it != m_textButtons.end()) it->second->SetToolTip(gbk);
}

// A changed geometry makes Qt send move and resize events, so OnMove and, unless m_sizing is set,
// OnSize can follow from this call.
void CChatDlgView::SetWindowRect(const SkinRect& r) { setGeometry(r.left, r.top, r.Width(), r.Height()); }

SkinRect CChatDlgView::ControlRect(int id) const {
    if (QWidget* control = Control(id)) {
        const QRect g = control->geometry();
        // Right and bottom are exclusive: a send button at (344, 260) sized 69 x 30 gives {344,
        // 260, 413, 290}.
        return {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
    }
    return CSkinDialogView::ControlRect(id);
}

void CChatDlgView::MoveControl(int id, const SkinRect& r) {
    if (QWidget* control = Control(id)) control->setGeometry(r.left, r.top, r.Width(), r.Height());
}

void CChatDlgView::ShowDisplay(bool shown) { m_display->setVisible(shown); }

void CChatDlgView::Show() {
    // Only the first show centres the window, keeping its size; later ones leave it where it was
    // last placed.
    if (!m_placed) {
        m_placed = true;
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect g = geometry();
            g.moveCenter(screen->availableGeometry().center());
            move(g.topLeft());
        }
    }
    show();
}

void CChatDlgView::BringToFront() {
    // A hidden window stays hidden: this raises but never shows.
    if (!isVisible()) return;
    raise();
    activateWindow();
}

// Duration 0 keeps the alert going until the window becomes active; for an active window Qt does
// nothing.
void CChatDlgView::Flash() { QApplication::alert(this, 0); }

void CChatDlgView::AppendMessage(const std::string& header, const std::string& body, const ChatTextStyle& style) {
    m_display->AppendMessage(header, body, style);
}

void CChatDlgView::ClearDisplay() { m_display->Clear(); }

std::string CChatDlgView::InputText() const { return ToWindowText(m_input->toPlainText()); }

void CChatDlgView::SetInputText(const std::string& gbk) {
    // The marks set by MarkUnsendable refer to the old text and must not carry over to the new
    // one.
    m_input->setExtraSelections({});
    m_input->setPlainText(FromWindowText(gbk));
}

std::string CChatDlgView::InputUtf8() const { return ToWindowUtf8(m_input->toPlainText()); }

void CChatDlgView::MarkUnsendable(const std::vector<TextRange>& ranges) { MarkEditRanges(*m_input, ranges); }

// Counts in GBK bytes, not in Qt's UTF-16 units: the text before the selection is converted and
// measured. With "你好a" and the caret before the "a", Qt's position 2 becomes 4.
int CChatDlgView::InputSelectionStart() const {
    const int position = m_input->textCursor().selectionStart();
    return int(ToWindowText(m_input->toPlainText().left(position)).size());
}

void CChatDlgView::SetInputCaret(int position) {
    const std::string text = InputText();
    // The reverse of InputSelectionStart: a negative position becomes 0 and one past the end the
    // text's length. The bytes before it are converted back and measured, so 4 in "你好a" gives 2
    // again.
    const size_t bytes = std::min(size_t(std::max(position, 0)), text.size());
    const int at = int(FromWindowText(text.substr(0, bytes)).size());
    QTextCursor cursor = m_input->textCursor();
    // characterCount() includes the document's closing paragraph separator, so the last valid
    // caret position is one less; an empty input has count 1 and position 0.
    cursor.setPosition(std::min(at, m_input->document()->characterCount() - 1));
    m_input->setTextCursor(cursor);
}

void CChatDlgView::ScrollInputCaret() { m_input->ensureCursorVisible(); }

bool CChatDlgView::InputHasFocus() const { return m_input->hasFocus(); }

void CChatDlgView::FocusInput() { m_input->setFocus(Qt::OtherFocusReason); }

bool CChatDlgView::TakeRightClick(int controlId) {
    if (controlId == CChatDlg::kDisplay) return m_display->TakeRightClick();
    if (controlId == CChatDlg::kInput) {
        // Read and cleared together, so one right click is reported once.
        const bool flag = m_input->Edit().RightButton();
        m_input->Edit().ClearRightButton();
        return flag;
    }
    return false;
}

bool CChatDlgView::HasSelection(int controlId) const {
    if (controlId == CChatDlg::kDisplay) return m_display->HasSelectionText();
    if (controlId == CChatDlg::kInput) return m_input->textCursor().hasSelection();
    return false;
}

bool CChatDlgView::ClipboardHasText() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // mimeData() may be null, which counts as no text.
    return data && data->hasText();
}

int CChatDlgView::PopupMenu(const std::vector<ChatMenuItem>& items) { return PopupChatMenu(items, this, m_menuRunner); }

void CChatDlgView::EditCommand(int controlId, int command) {
    if (controlId == CChatDlg::kDisplay) {
        // The display accepts only copy, so cut and paste cannot alter the conversation shown.
        if (command == CChatDlg::kDisplayCopy) m_display->CopySelection();
        return;
    }
    if (controlId != CChatDlg::kInput) return;
    switch (command) {
        case CChatDlg::kInputCut: m_input->cut(); break;
        case CChatDlg::kInputCopy: m_input->copy(); break;
        case CChatDlg::kInputPaste: m_input->paste(); break;
        default: break;
    }
}

void CChatDlgView::SendSysCommand(SysCommand command) {
    // Closing is left to the dialog, as in closeEvent; other commands, and a close without a
    // dialog, take the base class's way.
    if (command == kSysClose && m_dlg) {
        m_dlg->OnClose();
        return;
    }
    CSkinDialogView::SendSysCommand(command);
}

void CChatDlgView::MoveWindow(const SkinRect& windowRect) {
    // A border drag: the chat window decides (a width below its minimum is ignored altogether).
    if (!m_dlg) {
        CSkinDialogView::MoveWindow(windowRect);
        return;
    }
    // If the dialog answers OnSize by setting the window's rectangle, Qt calls resizeEvent; the
    // flag stops that from calling OnSize a second time.
    m_sizing = true;
    m_dlg->OnSize(windowRect);
    m_sizing = false;
}

void CChatDlgView::reject() {
    // QDialog calls reject() for Escape and would hide the window itself; the dialog decides
    // instead.
    if (m_dlg)
        m_dlg->OnCancel();
    else
        CSkinDialogView::reject();
}

bool CChatDlgView::eventFilter(QObject* watched, QEvent* event) {
    // The window's pre-translation: the send keys are looked at before the focused control sees them.
    if (event->type() == QEvent::KeyPress && m_dlg) {
        auto* key = static_cast<QKeyEvent*>(event);
        CChatDlg::Key k = CChatDlg::Key::kOther;
        // The main Enter key and the keypad's count as the same key. Only Alt is passed on, so
        // Shift+Enter arrives like plain Enter.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            k = CChatDlg::Key::kEnter;
        else if (key->key() == Qt::Key_S)
            k = CChatDlg::Key::kS;
        if (k != CChatDlg::Key::kOther) {
            const bool alt = key->modifiers() & Qt::AltModifier;
            // True means the dialog used the key, and the focused control never gets it; a plain S
            // that is not used goes on and is typed.
            if (m_dlg->PreTranslateKey(k, alt)) return true;
            // Alt+S goes on to the dialog, but an edit never types a letter held with Alt.
            if (alt && k == CChatDlg::Key::kS) return true;
        }
    }
    return CSkinDialogView::eventFilter(watched, event);
}

void CChatDlgView::moveEvent(QMoveEvent* event) {
    CSkinDialogView::moveEvent(event);
    // Runs for moves by the user and by the program alike, since Qt reports both here.
    if (m_dlg) m_dlg->OnMove();
}

void CChatDlgView::resizeEvent(QResizeEvent* event) {
    CSkinDialogView::resizeEvent(event);
    // Every change of size (a mode switch too) lays the window out and brings the history viewer along.
    if (!m_dlg || m_sizing) return;
    // OnSize may set the size again, for instance through SetWindowRect; the flag turns the nested
    // event away at the check above.
    m_sizing = true;
    m_dlg->OnSize(WindowRect());
    m_sizing = false;
}

void CChatDlgView::closeEvent(QCloseEvent* event) {
    // Ignored first, so Qt does not hide or delete the window by itself; whether it goes is up to
    // OnClose.
    event->ignore();
    if (m_dlg)
        m_dlg->OnClose();
    else
        hide();
}

}  // namespace zq
