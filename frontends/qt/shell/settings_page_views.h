#pragma once
#include <QButtonGroup>
#include <QWidget>

#include "ui/shell/hot_key_page.h"
#include "ui/shell/info_page.h"
#include "ui/shell/other_page.h"
#include "frontends/qt/shell/template_controls.h"
#include "ui/shell/sound_page.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace zq {

class CHotKeyEdit;
class CSkinButtonView;
class CSkinEditView;

// A settings page's child window: the page paints its background, the widget its controls.
class CSettingsPageWidget : public QWidget {
    Q_OBJECT
public:
    CSettingsPageWidget(int templateId, QWidget* parent);
    void BindPage(CSettingsPage& page) { m_page = &page; }
    const CTemplateControls& Controls() const { return m_template; }

protected:
    void paintEvent(QPaintEvent* event) override;

    CTemplateControls m_template;
    CSettingsPage* m_page = nullptr;
};

template <class Base>
class CSettingsPageViewT : public CSettingsPageWidget, public Base {
public:
    using CSettingsPageWidget::CSettingsPageWidget;
    SkinRect ClientRect() const override { return {0, 0, width(), height()}; }
    void MoveWindow(const SkinRect& r) override { setGeometry(r.left, r.top, r.Width(), r.Height()); }
    void ShowWindow(bool show) override { setVisible(show); }
};

// Page 0 "个人资料": the card, the read-only account edit 1003, "成为会员" (1026) and "负分清零" (1027).
class CInfoPageView : public CSettingsPageViewT<IInfoPageView> {
    Q_OBJECT
public:
    explicit CInfoPageView(QWidget* parent);
    void Bind(CInfoPage& page);
    CSkinEditView* AccountEdit() const { return m_edit; }
    // After the page's initialisation: the edit takes the page's typing lock.
    void SyncEdit();

    void AttachTextButton(int id, CSkinTextButton& button) override;
    void AttachEdit(int id, CSkinEdit& edit) override;
    void SetControlText(int id, const std::string& gbk) override;

private:
    CInfoPage* m_info = nullptr;
    CSkinEdit* m_presenterEdit = nullptr;
    CSkinEditView* m_edit = nullptr;
};

// Page 1 "声音设置": check box 1014, the file edit 1003 and the browse button 1015.
class CSoundPageView : public CSettingsPageViewT<ISoundPageView> {
    Q_OBJECT
public:
    explicit CSoundPageView(QWidget* parent);
    void Bind(CSoundPage& page) {
        m_sound = &page;
        BindPage(page);
    }
    QCheckBox* PlayCheck() const { return m_play; }
    QLineEdit* FileEdit() const { return m_file; }
    CSkinButtonView* BrowseButton() const { return m_browse; }

    void CreateButton(int id, CSkinImageButton& button) override;
    void PutControls(const SoundPageControls& controls) override;
    SoundPageControls GetControls() const override;
    std::optional<std::string> RunOpenFileDialog(const OpenFileRequest& request) override;

    // "text|pattern|text|pattern|" as the file dialog's name filters "text (pattern)".
    static QStringList NameFilters(const QString& platformFilter);

private:
    CSoundPage* m_sound = nullptr;
    QCheckBox* m_play;
    QLineEdit* m_file;
    CSkinButtonView* m_browse = nullptr;
};

// Page 2 "快捷键设置": the send-key radios 1016 / 1017, the show-message radios 1031 / 1019 and the hot-key
// control 1032.
class CHotKeyPageView : public CSettingsPageViewT<IHotKeyPageView> {
    Q_OBJECT
public:
    explicit CHotKeyPageView(QWidget* parent);
    void Bind(CHotKeyPage& page) { BindPage(page); }
    QRadioButton* Radio(int id) const;
    CHotKeyEdit* HotKeyEdit() const { return m_hotKey; }

    void PutControls(const HotKeyPageControls& controls) override;
    HotKeyPageControls GetControls() const override;

private:
    QButtonGroup m_send;
    QButtonGroup m_showMsg;
    CHotKeyEdit* m_hotKey;
};

// Page 3 "其它设置": the exit modes 1020 / 1017 / 1018.
class COtherPageView : public CSettingsPageViewT<IOtherPageView> {
    Q_OBJECT
public:
    explicit COtherPageView(QWidget* parent);
    void Bind(COtherPage& page) { BindPage(page); }
    QRadioButton* Radio(int index) const;

    void PutControls(const OtherPageControls& controls) override;
    OtherPageControls GetControls() const override { return {m_exitMode.checkedId()}; }

private:
    QButtonGroup m_exitMode;
};

// Checks the button `id` of the group, or none for an id it does not have.
void CheckInGroup(QButtonGroup& group, int id);

}  // namespace zq
