/*
 * Hosts the settings dialog's page list, four page widgets and command buttons, and relays between
 * them and CSettingsDlg. Clicks and row changes go to the dialog object, which answers through the
 * view's methods. Bind must come first: without a dialog object, clicks are dropped and nothing is
 * painted. The background is kept as an image between the paints the dialog asks for.
 */
#include "frontends/qt/shell/settings_view.h"

#include <QPainter>

#include "frontends/qt/shell/page_list_box_view.h"
#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/skin_button_view.h"
#include "frontends/qt/shell/window_placement.h"

namespace zq {

CSettingsView::CSettingsView(QWidget* parent, bool layered)
    : CSkinDialogView(parent, layered), m_template(CSettingsDlg::kTemplateId, QSize(522, 362)) {
    resize(m_template.Size());
    m_info = new CInfoPageView(this);
    m_sound = new CSoundPageView(this);
    m_hotKey = new CHotKeyPageView(this);
    m_other = new COtherPageView(this);
    m_list = new CPageListBoxView(this);
    m_list->setFont(CTemplateControls::ControlFont());
    m_list->setGeometry(m_template.Rect(CSettingsDlg::kPageListId));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        // Only a row picked by the user goes on: m_filling mutes changes made by the code, and row
        // -1 means that no row is current.
        if (m_dlg && !m_filling && row >= 0) m_dlg->OnPageSelected(row);
    });
}

void CSettingsView::Bind(CSettingsDlg& dlg) {
    m_dlg = &dlg;
    SetSkin(&dlg);
    m_info->Bind(dlg.InfoPage());
    m_sound->Bind(dlg.SoundPage());
    m_hotKey->Bind(dlg.HotKeyPage());
    m_other->Bind(dlg.OtherPage());
}

CSkinButtonView* CSettingsView::CommandButton(int id) const {
    auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

void CSettingsView::AttachTextButton(int id, CSkinTextButton& button) {
    // The button map lets CommandButton find the view by id; attaching the same id again replaces
    // the entry.
    m_buttons[id] = m_template.MakeSkinButton(this, id, button, [this](int command) {
        if (m_dlg) m_dlg->OnCommand(command);
    });
}

void CSettingsView::SetPageList(const std::vector<std::string>& gbkRows, int itemHeight) {
    // Clearing the list can change its current row, which must not look like the user picking a
    // page.
    m_filling = true;
    m_list->clear();
    for (const std::string& row : gbkRows) {
        auto* item = new QListWidgetItem(CQtSkinCanvas::FromGbk(row), m_list);
        item->setSizeHint(QSize(m_list->width(), itemHeight));
    }
    m_filling = false;
}

void CSettingsView::SelectPageRow(int row) {
    // setCurrentRow emits its signal before it returns, so the flag has to cover the call;
    // otherwise the selection would come back as OnPageSelected.
    m_filling = true;
    m_list->setCurrentRow(row);
    m_filling = false;
}

void CSettingsView::MoveControl(int id, const SkinRect& r) {
    if (id == CSettingsDlg::kPageListId) m_list->setGeometry(r.left, r.top, r.Width(), r.Height());
}

void CSettingsView::OnInitialised() {
    m_info->SyncEdit();
    // Raised above its siblings, so a page that overlaps the list cannot cover it.
    m_list->raise();
}

void CSettingsView::CenterOnDesktop() { CenterOnScreen(*this); }

void CSettingsView::ShowAndActivate() { ShowForeground(*this); }

int CSettingsView::RunModal() {
    InitDialog();
    // The flag is set just around exec(), and tells Close whether there is a modal loop to end.
    m_modal = true;
    const int result = exec();
    m_modal = false;
    return result;
}

// In the modal case done() ends exec(), and result becomes what RunModal returns. A modeless
// window is only hidden, and result is dropped.
void CSettingsView::Close(int result) {
    if (m_modal)
        done(result);
    else
        hide();
}

void CSettingsView::SendSysCommand(SysCommand command) {
    if (command == kSysClose && m_dlg)
        m_dlg->OnCancel();  // the caption's close cancels, as "取消" does
    else
        CSkinDialogView::SendSysCommand(command);
}

// QDialog calls this for Escape, so that key takes the same cancel path as the caption's close.
void CSettingsView::reject() {
    if (m_dlg)
        m_dlg->OnCancel();
    else
        CSkinDialogView::reject();
}

void CSettingsView::resizeEvent(QResizeEvent* event) {
    // The flag first: the base cuts the window's mask from a painted frame.
    if (m_dlg) m_dlg->OnSize();
    CSkinDialogView::resizeEvent(event);
}

void CSettingsView::paintEvent(QPaintEvent*) {
    if (!m_dlg) return;
    // A window that has not kept a picture yet needs the whole frame: a size change says so.
    if (m_background.size() != size()) m_dlg->OnSize();
    if (m_dlg->RepaintFrame()) {
        QImage frame(size(), QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so whatever OnEraseBkgnd leaves undrawn comes out
        // black.
        frame.fill(Qt::black);
        QPainter framePainter(&frame);
        CQtSkinCanvas canvas(framePainter);
        m_dlg->OnEraseBkgnd(canvas);
        // The painter ends before the assignment because Qt makes a deep copy of an image that is
        // still being painted on.
        framePainter.end();
        m_background = frame;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, m_background);
}

}  // namespace zq
