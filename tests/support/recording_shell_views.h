#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "support/recording_skin_window.h"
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

// A modal profile window: RunModal initialises the dialog, records what it showed, runs `whileOpen`
// (frames arriving during the modal run) and returns 1 (closed by its button).
class CRecordingProfileView : public IProfileView {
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
    void CreateButton(int, CSkinImageButton&) override {}
    void MoveButton(int, int, int) override {}
    void AddMinimiseStyle() override {}
    void SendSysCommand(SysCommand) override {}
    void StartSystemMove() override {}
    void SetCursorShape(SkinCursor) override {}
    void SetCapture() override {}
    void ReleaseCapture() override {}
    void MoveWindow(const SkinRect&) override {}
    SkinRect ControlRect(int) const override { return {}; }
};

// Makes recording views for the windows of this area and keeps them for the test to inspect.
class CRecordingShellViews : public IShellViewFactory {
public:
    std::vector<CRecordingSysMsgView*> sysMsgViews;
    std::vector<CRecordingProfileView::Shown> profiles;  // every profile window shown, in order
    std::function<void()> whileProfileOpen;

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
};

}  // namespace zq::test
