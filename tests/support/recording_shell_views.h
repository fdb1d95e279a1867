#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "ui/shell/windowless_skin_view.h"
#include "support/recording_skin_window.h"
#include "tests/ui/shell/recording_settings_views.h"  // tests/ui/shell: the settings dialog's fakes
#include "ui/shell/shell_view_factory.h"

namespace zq::test {

class CRecordingSysMsgView : public CRecordingSkinWindow<ISysMsgView, CSysMsgDlg> {
public:
    std::map<int, CSkinEdit*> edits;
    void AttachTextButton(int id, CSkinTextButton& b) override { textButtons[id] = &b; }
    void AttachEdit(int id, CSkinEdit& e) override { edits[id] = &e; }
    void SetControlText(int id, const std::string& gbk) override { texts[id] = gbk; }
    void ShowControl(int id, bool show) override { shownControls[id] = show; }
};

// A web panel's window: the timers it runs, where the browser went and what it navigated to.
class CRecordingWebPanelView : public CRecordingSkinWindow<IWebPanelView, CWebPanelDlg> {
public:
    std::map<int, uint32_t> timers;  // running timers by id
    bool browser = true;
    std::vector<SkinRect> browserPlaces;
    std::vector<std::string> navigations;
    void SetTimer(int id, uint32_t periodMs) override { timers[id] = periodMs; }
    void KillTimer(int id) override { timers.erase(id); }
    bool HasBrowser() const override { return browser; }
    void MoveBrowser(const SkinRect& r) override { browserPlaces.push_back(r); }
    void Navigate(const std::string& url) override { navigations.push_back(url); }
    void SetWindowSize(int width, int height) override {
        window = {window.left, window.top, window.left + width, window.top + height};
    }
    void Invalidate() override {}
};

// A modal profile window: RunModal initialises the dialog, records what it showed, runs `whileOpen`
// (frames arriving during the modal run) and returns 1 (closed by its button).
class CRecordingProfileView : public IProfileView, public CWindowlessSkinView {
public:
    struct Shown {
        std::string title, account;  // GBK
        CProfileCard card;
    };
    CProfileDlg* dlg = nullptr;
    std::vector<Shown>* log = nullptr;
    std::function<void()> whileOpen;
    std::string title;
    std::map<int, std::string> texts;
    CRecordingCanvas bitmaps;

    void AttachTextButton(int, CSkinTextButton&) override {}
    void AttachEdit(int, CSkinEdit&) override {}
    void SetControlText(int id, const std::string& gbk) override { texts[id] = gbk; }
    void CenterOnDesktop() override {}
    int RunModal() override {
        dlg->OnInitDialog(bitmaps);
        if (log) log->push_back({title, texts[CProfileDlg::kAccountEditId], dlg->Card()});
        if (whileOpen) whileOpen();
        return 1;
    }
    void EndDialog(int) override {}
    SkinRect ClientRect() const override { return {0, 0, 420, 336}; }
    SkinRect WindowRect() const override { return {0, 0, 420, 336}; }
    std::string WindowText() const override { return title; }
    void SetWindowText(const std::string& gbk) override { title = gbk; }
    bool EnableColourKey(SkinRgb) override { return true; }
    SkinRect ControlRect(int) const override { return {}; }
};

// A settings window's views as the settings dialog's own fakes. A modal run records what the dialog shows and
// runs `whileModal` (the user pressing buttons) before it returns the scripted answer.
class CRecordingSettingsViews : public ISettingsViews {
public:
    struct Modal {
        CProfileCard card;
        int32_t member = 0;
        int32_t memberExpiry = 0;
        std::string account;  // GBK, the information page's read-only edit
    };
    class CDialogView : public CFakeSettingsView {
    public:
        CRecordingSettingsViews* owner = nullptr;
        int RunModal() override {
            CSettingsDlg& d = *owner->dlg;
            if (owner->modals)
                owner->modals->push_back({d.InfoPage().Card(), d.Member(), d.MemberExpiry(),
                                          owner->info.texts[CInfoPage::kAccountEditId]});
            if (owner->whileModal) owner->whileModal(d);
            return closes.empty() ? modalAnswer : closes.back();
        }
    };

    CDialogView dialog;
    CFakeInfoPageView info;
    CFakeSoundPageView sound;
    CFakeHotKeyPageView hotKey;
    CFakeOtherPageView other;
    CRecordingCanvas bitmaps;
    CSettingsDlg* dlg = nullptr;
    std::vector<Modal>* modals = nullptr;
    std::function<void(CSettingsDlg&)> whileModal;

    std::vector<CRecordingSettingsViews*>* made = nullptr;  // the factory's list; a destroyed window leaves null

    CRecordingSettingsViews() { dialog.owner = this; }
    ~CRecordingSettingsViews() override {
        if (made)
            for (auto*& v : *made)
                if (v == this) v = nullptr;
    }
    ISettingsView& Dialog() override { return dialog; }
    SettingsPageViews Pages() override { return {info, sound, hotKey, other}; }
    void Create(CSettingsDlg& d) override {
        dlg = &d;
        d.OnInitDialog(bitmaps);
    }
};

class CRecordingAboutView : public CFakeAboutView {
public:
    int* runs = nullptr;
    int RunModal() override {
        if (runs) ++*runs;
        return CFakeAboutView::RunModal();
    }
};

// Makes recording views for the windows of this area and keeps them for the test to inspect.
class CRecordingShellViews : public IShellViewFactory {
public:
    std::vector<CRecordingSysMsgView*> sysMsgViews;
    std::vector<CRecordingProfileView::Shown> profiles;  // every profile window shown, in order
    std::function<void()> whileProfileOpen;
    // Every settings window made, in order; a modal one ends with its run (null here), its record stays.
    std::vector<CRecordingSettingsViews*> settingsViews;
    std::vector<CRecordingSettingsViews::Modal> settingsModals;
    std::function<void(CSettingsDlg&)> whileSettingsModal;
    int aboutRuns = 0;
    std::vector<CRecordingWebPanelView*> webPanelViews;

    std::unique_ptr<ISysMsgView> MakeSysMsgView() override {
        auto v = std::make_unique<CRecordingSysMsgView>();
        sysMsgViews.push_back(v.get());
        return v;
    }
    std::unique_ptr<CProfileWindow> MakeProfileWindow(IShellPort& shell) override {
        auto v = std::make_unique<CRecordingProfileView>();
        CRecordingProfileView* raw = v.get();
        raw->log = &profiles;
        raw->whileOpen = whileProfileOpen;
        auto window = std::make_unique<CProfileWindow>(std::move(v), shell);
        raw->dlg = &window->Dlg();
        return window;
    }
    std::unique_ptr<ISettingsViews> MakeSettingsViews() override {
        auto v = std::make_unique<CRecordingSettingsViews>();
        v->modals = &settingsModals;
        v->whileModal = whileSettingsModal;
        v->made = &settingsViews;
        settingsViews.push_back(v.get());
        return v;
    }
    std::unique_ptr<IAboutView> MakeAboutView() override {
        auto v = std::make_unique<CRecordingAboutView>();
        v->runs = &aboutRuns;
        return v;
    }
    std::unique_ptr<IWebPanelView> MakeWebPanelView() override {
        auto v = std::make_unique<CRecordingWebPanelView>();
        webPanelViews.push_back(v.get());
        return v;
    }
};

}  // namespace zq::test
