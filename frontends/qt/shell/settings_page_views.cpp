/*
 * Connects the four settings pages to Qt widgets laid out from dialog templates. Bind hands a view
 * its page, which from then on paints the background, while the widgets on top come from the
 * constructors or from the Attach and Create calls. For the sound, hot-key and exit-mode pages,
 * values go in through PutControls and come out through GetControls as plain structs. Text crosses
 * between GBK and QString in these methods. Radio choices travel as button-group ids that count
 * from 0 in creation order, not as control ids.
 */
#include "frontends/qt/shell/settings_page_views.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>

#include "frontends/qt/shell/hot_key_edit.h"
#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/skin_button_view.h"
#include "frontends/qt/shell/skin_control_colours.h"
#include "frontends/qt/shell/skin_edit_view.h"

namespace zq {

namespace {
constexpr QSize kPageSize(394, 294);
}  // namespace

// An exclusive QButtonGroup refuses to uncheck its checked button, so exclusivity is lifted while
// clearing and then restored. With ids 0 and 1 in the group, id 5 finds no button and leaves none
// checked, and checkedId() is then -1.
void CheckInGroup(QButtonGroup& group, int id) {
    if (QAbstractButton* b = group.button(id)) {
        b->setChecked(true);
        return;
    }
    group.setExclusive(false);
    for (QAbstractButton* b : group.buttons()) b->setChecked(false);
    group.setExclusive(true);
}

CSettingsPageWidget::CSettingsPageWidget(int templateId, QWidget* parent)
    : QWidget(parent), m_template(templateId, kPageSize) {
    resize(m_template.Size());
    // Qt no longer clears the widget before paintEvent, so paintEvent has to cover the whole area
    // itself; that is why an unbound page is filled with white.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // An explicit hide keeps the page from appearing together with its parent; it stays hidden
    // until ShowWindow(true).
    hide();
}

void CSettingsPageWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!m_page) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    CQtSkinCanvas canvas(painter);
    m_page->OnEraseBkgnd(canvas);
}

// ---- information page ----

CInfoPageView::CInfoPageView(QWidget* parent) : CSettingsPageViewT(CInfoPage::kTemplateId, parent) {}

// The page is kept twice: m_info for its commands, and the base's m_page for painting the
// background.
void CInfoPageView::Bind(CInfoPage& page) {
    m_info = &page;
    BindPage(page);
}

void CInfoPageView::AttachTextButton(int id, CSkinTextButton& button) {
    // The callback tests m_info at the click, not here, so the button may be attached before Bind.
    m_template.MakeSkinButton(this, id, button, [this](int command) {
        if (m_info) m_info->OnCommand(command);
    });
}

void CInfoPageView::AttachEdit(int id, CSkinEdit& edit) {
    // The presenter's edit is remembered as the source of the typing lock, which SyncEdit later
    // copies to the widget. Nothing carries a later change of the lock across, so SyncEdit has to
    // run again after one.
    m_presenterEdit = &edit;
    m_edit = m_template.MakeSkinEdit(this, id);
}

void CInfoPageView::SetControlText(int id, const std::string& gbk) {
    // Text for other ids is ignored, as is text that arrives before AttachEdit has made the
    // widget.
    if (id == CInfoPage::kAccountEditId && m_edit) m_edit->setPlainText(CQtSkinCanvas::FromGbk(gbk));
}

void CInfoPageView::SyncEdit() {
    if (m_edit && m_presenterEdit) m_edit->Edit().SetReadOnlyTyping(m_presenterEdit->ReadOnlyTyping());
}

// ---- sound page ----

CSoundPageView::CSoundPageView(QWidget* parent) : CSettingsPageViewT(CSoundPage::kTemplateId, parent) {
    // The check box and the file edit exist from construction on, so PutControls and GetControls
    // can use them unchecked; the browse button stays null until CreateButton.
    m_play = m_template.MakeCheck(this, CSoundPage::kPlayCheckId);
    CSkinControlColouring::Apply(m_play, kSkinBlack);
    m_file = m_template.MakeLineEdit(this, CSoundPage::kFileEditId);
}

void CSoundPageView::CreateButton(int id, CSkinImageButton& button) {
    m_browse = m_template.MakeSkinButton(this, id, button, [this](int command) {
        if (m_sound) m_sound->OnCommand(command);
    });
    m_browse->setText(QString());  // the picture carries "打开"
    // A child made after its parent became visible stays hidden until it is shown explicitly.
    m_browse->show();
}

void CSoundPageView::PutControls(const SoundPageControls& c) {
    m_play->setChecked(c.m_playSound);
    m_file->setText(CQtSkinCanvas::FromGbk(c.m_soundFile));
}

SoundPageControls CSoundPageView::GetControls() const {
    return {m_play->isChecked(), CQtSkinCanvas::ToGbk(m_file->text())};
}

// Walks the list in pairs: "Wave|*.wav;*.mid|All|*.*|" splits into five parts and gives "Wave
// (*.wav *.mid)" and "All (*.*)". A last text without a pattern is dropped, and an empty text ends
// the list.
QStringList CSoundPageView::NameFilters(const QString& platformFilter) {
    const QStringList parts = platformFilter.split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;  // the closing "|" of the list
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        // Both arguments are filled in by one call, so a "%2" inside the text is not replaced in
        // turn.
        filters << QString("%1 (%2)").arg(parts[i], patterns);
    }
    return filters;
}

std::optional<std::string> CSoundPageView::RunOpenFileDialog(const OpenFileRequest& request) {
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(NameFilters(CQtSkinCanvas::FromGbk(request.m_filter)));
    dialog.setDefaultSuffix(QString::fromStdString(request.m_defaultExtension));
    dialog.setDirectory(QString::fromLocal8Bit(request.m_startFolder.c_str()));
    dialog.setOption(QFileDialog::DontUseNativeDialog);  // the same dialog on every desktop
    // Cancelling gives nullopt, which the caller can tell apart from a chosen path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString chosen = dialog.selectedFiles().first();
    // Relative to the start folder (the program folder) before the text turns GBK: the folder's own name
    // may hold characters GBK writes differently from the file system. A file elsewhere keeps its "..".
    if (request.m_startFolder.empty()) return CQtSkinCanvas::ToGbk(chosen);
    // From /opt/app, the file /opt/app/snd/a.wav becomes snd/a.wav and /opt/b.wav becomes
    // ../b.wav.
    return CQtSkinCanvas::ToGbk(QDir(QString::fromLocal8Bit(request.m_startFolder.c_str())).relativeFilePath(chosen));
}

// ---- hot-key page ----

CHotKeyPageView::CHotKeyPageView(QWidget* parent) : CSettingsPageViewT(CHotKeyPage::kTemplateId, parent) {
    const std::pair<QButtonGroup*, int> radios[] = {{&m_send, CHotKeyPage::kSendAltSId},
                                                    {&m_send, CHotKeyPage::kSendEnterId},
                                                    {&m_showMsg, CHotKeyPage::kShowMsgDefaultId},
                                                    {&m_showMsg, CHotKeyPage::kShowMsgCustomId}};
    for (const auto& [group, id] : radios) {
        QRadioButton* radio = m_template.MakeRadio(this, id);
        CSkinControlColouring::Apply(radio, kSkinBlack);
        // The id is the group's size before the insert, so the table's order fixes it: kSendAltSId
        // and kShowMsgDefaultId get 0, kSendEnterId and kShowMsgCustomId get 1. Radio() and the
        // values in HotKeyPageControls depend on this order.
        group->addButton(radio, int(group->buttons().size()));
    }
    m_hotKey = new CHotKeyEdit(this);
    m_hotKey->setFont(CTemplateControls::ControlFont());
    m_hotKey->setGeometry(m_template.Rect(CHotKeyPage::kHotKeyControlId));
}

QRadioButton* CHotKeyPageView::Radio(int id) const {
    switch (id) {
        case CHotKeyPage::kSendAltSId:
            return qobject_cast<QRadioButton*>(m_send.button(0));
        case CHotKeyPage::kSendEnterId:
            return qobject_cast<QRadioButton*>(m_send.button(1));
        case CHotKeyPage::kShowMsgDefaultId:
            return qobject_cast<QRadioButton*>(m_showMsg.button(0));
        case CHotKeyPage::kShowMsgCustomId:
            return qobject_cast<QRadioButton*>(m_showMsg.button(1));
        default:
            return nullptr;
    }
}

void CHotKeyPageView::PutControls(const HotKeyPageControls& c) {
    CheckInGroup(m_send, c.m_sendKey);
    CheckInGroup(m_showMsg, c.m_showMsg);
    m_hotKey->SetValue(c.m_hotKey);
}

HotKeyPageControls CHotKeyPageView::GetControls() const {
    // With no radio checked in a group its checkedId() is -1, and that goes out unchanged.
    return {m_send.checkedId(), m_showMsg.checkedId(), m_hotKey->Value()};
}

// ---- other page ----

COtherPageView::COtherPageView(QWidget* parent) : CSettingsPageViewT(COtherPage::kTemplateId, parent) {
    // The order of this list defines the stored exit mode: 0 for kCloseWithHallId, 1 for
    // kKeepRunningId and 2 for kAskId.
    for (int id : {COtherPage::kCloseWithHallId, COtherPage::kKeepRunningId, COtherPage::kAskId}) {
        QRadioButton* radio = m_template.MakeRadio(this, id);
        CSkinControlColouring::Apply(radio, kSkinBlack);
        m_exitMode.addButton(radio, int(m_exitMode.buttons().size()));
    }
}

// Takes the group index, not the control id that CHotKeyPageView::Radio takes; an index without a
// button gives null.
QRadioButton* COtherPageView::Radio(int index) const { return qobject_cast<QRadioButton*>(m_exitMode.button(index)); }

void COtherPageView::PutControls(const OtherPageControls& c) { CheckInGroup(m_exitMode, c.m_exitMode); }

}  // namespace zq
