#pragma once
#include <QImage>
#include <memory>

#include "frontends/qt/shell/settings_page_views.h"
#include "frontends/qt/shell/skin_dialog_view.h"
#include "frontends/qt/shell/template_controls.h"
#include "ui/shell/shell_view_factory.h"

namespace zq {

class CPageListBoxView;

// "蓝鸽设置" (template 139): the page list 1028 with the four pages at (122, 28), "应用" (1013), "确定" (1) and
// "取消" (2). Modeless for the settings command, modal for the own profile's answer.
class CSettingsView : public CSkinDialogView, public ISettingsView {
    Q_OBJECT
public:
    explicit CSettingsView(QWidget* parent = nullptr, bool layered = true);

    void Bind(CSettingsDlg& dlg);
    CSettingsDlg* Dlg() const { return m_dlg; }
    CPageListBoxView* PageList() const { return m_list; }
    CInfoPageView& InfoPage() const { return *m_info; }
    CSoundPageView& SoundPage() const { return *m_sound; }
    CHotKeyPageView& HotKeyPage() const { return *m_hotKey; }
    COtherPageView& OtherPage() const { return *m_other; }
    CSkinButtonView* CommandButton(int id) const;
    bool Modal() const { return m_modal; }

    void AttachTextButton(int id, CSkinTextButton& button) override;
    void SetPageList(const std::vector<std::string>& gbkRows, int itemHeight) override;
    void SelectPageRow(int row) override;
    void MoveControl(int id, const SkinRect& rect) override;
    void CenterOnDesktop() override;
    void ShowAndActivate() override;
    int RunModal() override;
    void Close(int result) override;
    void Invalidate() override { update(); }
    void SendSysCommand(SysCommand command) override;

public slots:
    void reject() override;

protected:
    void OnInitialised() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CTemplateControls m_template;
    CSettingsDlg* m_dlg = nullptr;
    CInfoPageView* m_info;
    CSoundPageView* m_sound;
    CHotKeyPageView* m_hotKey;
    COtherPageView* m_other;
    CPageListBoxView* m_list;
    std::map<int, CSkinButtonView*> m_buttons;
    bool m_modal = false;
    bool m_filling = false;
    // The dialog paints its background only while its repaint-frame flag is set; between those paints the
    // window keeps showing the last one.
    QImage m_background;
};

// One settings window's views for the core: the dialog's window owns its pages.
class CQtSettingsViews : public ISettingsViews {
public:
    explicit CQtSettingsViews(QWidget* parent = nullptr, bool layered = true)
        : m_view(std::make_unique<CSettingsView>(parent, layered)) {}

    CSettingsView& View() { return *m_view; }
    ISettingsView& Dialog() override { return *m_view; }
    SettingsPageViews Pages() override {
        return {m_view->InfoPage(), m_view->SoundPage(), m_view->HotKeyPage(), m_view->OtherPage()};
    }
    void Create(CSettingsDlg& dlg) override {
        m_view->Bind(dlg);
        m_view->InitDialog();
    }

private:
    std::unique_ptr<CSettingsView> m_view;
};

}  // namespace zq
