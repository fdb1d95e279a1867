/*
 * Shows the message history panel and connects it to a bound CHistoryDlg, which makes the
 * decisions. MakeControls creates the widgets once, from the template or the fallback table, and
 * records them by id; Layout then moves them whenever the panel is resized. Clicks and Enter in
 * the search field all pass through OnClicked to the bound dialog, which answers through the
 * overrides for text, menus and the save dialog. Strings from that side are GBK and are converted
 * at this border.
 */
#include "frontends/qt/messaging/history_dlg_view.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>

#include "platform/gbk_text.h"
#include "ui/messaging/history_dlg.h"
#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/skin_menu.h"
#include "frontends/qt/shell/skin_button_view.h"
#include "ui/shell/resource_catalog.h"
#include "ui/shell/skin_font.h"
#include "ui/shell/skin_image_button.h"
#include "ui/shell/skin_small_button.h"

namespace zq {

namespace {

struct ControlPlace {
    int id;
    QRect rect;
    const char* text;  // UTF-8, when the template cannot be read
};

// Template 138 as a fallback for a broken resource folder.
const ControlPlace kPlaces[] = {
    {CHistoryDlg::kSave, {6, 3, 53, 22}, "保存"},
    {CHistoryDlg::kSearchEdit, {73, 4, 139, 20}, ""},
    {CHistoryDlg::kSearch, {216, 3, 53, 22}, "搜索"},
    {CHistoryDlg::kPrevious, {306, 3, 53, 22}, "上一页"},
    {CHistoryDlg::kNext, {366, 3, 53, 22}, "下一页"},
    {CHistoryDlg::kDisplay, {0, 0, 100, 100}, ""},
};

// The starting width ends exactly at the right edge of the next-page button: 366 + 53 = 419.
constexpr int kTemplateWidth = 419;

}  // namespace

CHistoryDlgView::CHistoryDlgView(int32_t friendId, QWidget* chatWindow)
    : QWidget(chatWindow, Qt::Tool | Qt::FramelessWindowHint), m_friendId(friendId) {
    setObjectName(QStringLiteral("history-%1").arg(friendId));
    // Qt no longer clears the background before a paint, so paintEvent has to cover the full width
    // and height itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(kTemplateWidth, CHistoryDlg::kHeight);
    EnableXPLook(this, true);  // the display's menu takes the flat look
    MakeControls();
}

// The dialog is not owned here: the pointer is dropped and nothing is deleted.
CHistoryDlgView::~CHistoryDlgView() { m_dlg = nullptr; }

// Takes each control from the template when it is listed there and from kPlaces otherwise, so a
// template lacking one control still gives a complete panel. The display and the search edit need
// their own widget types; the search button uses an image presenter, and the remaining ids become
// small buttons whose presenters are kept in m_smallButtons.
void CHistoryDlgView::MakeControls() {
    const std::optional<DialogTemplate> t = FindDialogTemplate(CHistoryDlg::kTemplateId);
    const CSkinFont skinFont;
    const QFont font = CQtSkinCanvas::FontFor(skinFont);
    for (const ControlPlace& place : kPlaces) {
        QRect rect = place.rect;
        QString text = QString::fromUtf8(place.text);
        if (const DialogControl* c = t ? t->Control(place.id) : nullptr) {
            rect = QRect(c->x, c->y, c->width, c->height);
            text = QString::fromStdString(c->text);
        }
        QWidget* control = nullptr;
        if (place.id == CHistoryDlg::kDisplay) {
            m_display = new CRichEditCtrlEx(this);
            control = m_display;
        } else if (place.id == CHistoryDlg::kSearchEdit) {
            m_search = new QLineEdit(this);
            m_search->setFont(font);
            // Enter in the search text searches, as the button does.
            connect(m_search, &QLineEdit::returnPressed, this, [this] { OnClicked(CHistoryDlg::kSearch); });
            control = m_search;
        } else if (place.id == CHistoryDlg::kSearch) {
            m_searchButton = std::make_unique<CSkinImageButton>();
            auto* button = new CSkinButtonView(*m_searchButton, place.id, this);
            button->setText(text);  // not drawn: for tools that read the window
            button->setGeometry(rect);
            m_searchButton->SetBitmaps(CQtSkinBitmaps::Instance(), 206, 207, 208, 206);
            connect(button, &QAbstractButton::clicked, this, [this] { OnClicked(CHistoryDlg::kSearch); });
            control = button;
        } else {
            auto& presenter = m_smallButtons[place.id];
            presenter = std::make_unique<CSkinSmallButton>();
            auto* button = new CSkinButtonView(*presenter, place.id, this);
            button->setText(text);
            button->setFont(font);
            button->setGeometry(rect);
            presenter->OnAttached(CQtSkinBitmaps::Instance());
            connect(button, &QAbstractButton::clicked, this, [this, id = place.id] { OnClicked(id); });
            control = button;
        }
        // Equal minimum and maximum sizes mean that the control has a fixed size, so the template
        // rectangle supplies just its position. A plain widget starts with a minimum of 0 and a
        // very large maximum and takes the whole rectangle.
        if (control->minimumSize() == control->maximumSize())
            control->move(rect.topLeft());
        else
            control->setGeometry(rect);
        m_controls[place.id] = control;
    }
    // Runs after the loop because the layout works on m_controls, which has to be complete by
    // then.
    Layout();
}

QWidget* CHistoryDlgView::Control(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

// The panel can exist before a dialog is bound and after it is unbound; clicks are ignored in that
// state.
void CHistoryDlgView::OnClicked(int id) {
    if (m_dlg) m_dlg->OnCommand(id);
}

// Collects the current geometry by control id, lets CHistoryDlg adjust the rectangles for the
// present window size and applies the result. Since it starts from the current places, a control
// that the dialog leaves alone stays where it is. The lookup by id skips any rectangle that has no
// widget.
void CHistoryDlgView::Layout() {
    std::map<int, SkinRect> rects;
    for (const auto& [id, control] : m_controls) {
        const QRect g = control->geometry();
        rects[id] = {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
    }
    CHistoryDlg::LayoutControls(width(), height(), rects);
    for (const auto& [id, r] : rects)
        if (QWidget* control = Control(id)) control->setGeometry(r.left, r.top, r.Width(), r.Height());
}

// Binding null also hides the panel, since its buttons would have nobody to act for them.
void CHistoryDlgView::Bind(CHistoryDlg* dlg) {
    m_dlg = dlg;
    if (!dlg) hide();
}

void CHistoryDlgView::SetWindowRect(const SkinRect& r) { setGeometry(r.left, r.top, r.Width(), r.Height()); }

void CHistoryDlgView::AppendMessage(const std::string& header, const std::string& body, const ChatTextStyle& style) {
    m_display->AppendMessage(header, body, style);
}

void CHistoryDlgView::ClearDisplay() { m_display->Clear(); }

std::string CHistoryDlgView::SearchText() const { return CQtSkinCanvas::ToGbk(m_search->text()); }

// Pieces come in pairs of text and pattern. "Pictures|*.bmp;*.jpg|" splits into three pieces, the
// last one empty, and gives "Pictures (*.bmp *.jpg)".
QStringList CHistoryDlgView::NameFilters(const std::string& gbkFilter) {
    const QStringList pieces = CQtSkinCanvas::FromGbk(gbkFilter).split(u'|');
    QStringList filters;
    // Testing i + 1 drops a last piece without a partner, such as the empty one after the closing
    // bar. With three pieces the loop runs for i = 0 and stops at 2.
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        const QString& text = pieces[i];
        const QString& pattern = pieces[i + 1];
        if (text.isEmpty() || pattern.isEmpty()) continue;
        // Qt reads the patterns from the parentheses at the end of the text.
        const QString patterns = QString(pattern).replace(u';', u' ');
        // A text already ending in a parenthesis is taken as carrying its patterns, so "All (*.*)"
        // passes unchanged and its separate pattern is not used.
        filters << (text.endsWith(u')') ? text : text + " (" + patterns + ")");
    }
    return filters;
}

// Returns nothing when the user cancels. The default suffix is added by Qt to a name typed without
// an extension.
std::optional<std::string> CHistoryDlgView::AskSaveFileName(const std::string& filter, const std::string& extension) {
    QFileDialog dialog(window());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(NameFilters(filter));
    dialog.setDefaultSuffix(QString::fromStdString(extension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // The file layer takes the name in the file system's own encoding.
    return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
}

bool CHistoryDlgView::TakeRightClick() { return m_display->TakeRightClick(); }

int CHistoryDlgView::PopupMenu(const std::vector<ChatMenuItem>& items) { return PopupChatMenu(items, this, m_menuRunner); }

void CHistoryDlgView::CopySelection() { m_display->CopySelection(); }

void CHistoryDlgView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CQtSkinCanvas canvas(painter);
    CHistoryDlg::DrawBackground(canvas, width(), height());
}

void CHistoryDlgView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The child controls have fixed places of their own and do not follow the window unless they
    // are laid out again.
    Layout();
}

}  // namespace zq
