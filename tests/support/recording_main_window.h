#pragma once
// Recording fakes of the main window's ports: what the core asked the window, the dialogs and the shell.

#include <functional>
#include <string>
#include <vector>

#include "core/ports/dialog_port.h"
#include "ui/shell/main_window_port.h"
#include "core/ports/shell_port.h"
#include "tests/ui/shell/fake_dialog_view.h"

namespace zq::test {

class CRecordingMainWindow : public IMainWindowPort {
public:
    std::string title;
    int shows = 0, hides = 0, destroys = 0, restores = 0, fronts = 0, captionRepaints = 0;
    int x = -1, y = -1;
    bool minimised = false;
    std::function<void()> onDestroy;  // the window system destroys the window, which runs the tear-down

    void SetTitle(const std::string& gbk) override { title = gbk; }
    void ShowNormal() override { ++shows; }
    void Hide() override { ++hides; }
    void BringToFront() override { ++fronts; }
    void Destroy() override {
        ++destroys;
        if (onDestroy) onDestroy();
    }
    void ScreenSize(int& w, int& h) const override { w = 1024, h = 769; }
    void WindowSize(int& w, int& h) const override { w = 220, h = 500; }
    void MoveTo(int nx, int ny) override { x = nx, y = ny; }
    bool IsMinimised() const override { return minimised; }
    void Restore() override {
        ++restores;
        minimised = false;
    }
    void RepaintCaption() override { ++captionRepaints; }
    int trayMenus = 0;
    void ShowTrayMenu(const TrayMenu&) override { ++trayMenus; }
    CFakeDialogView skin;  // the skinned window's side
    ISkinDialogView& SkinView() override { return skin; }
};

class CRecordingDialogs : public IDialogPort {
public:
    int exitChoiceRuns = 0;
    int presetSeen = -1;
    int answerChoice = 1;      // what the user picks
    bool answerAccepted = true;  // "关闭" (true) or "继续运行"
    bool RunExitChoice(int& choice) override {
        ++exitChoiceRuns;
        presetSeen = choice;
        choice = answerChoice;
        return answerAccepted;
    }
};

class CRecordingShell : public IShellPort {
public:
    std::vector<std::string> urls, programs;
    void OpenUrl(const std::string& url) override { urls.push_back(url); }
    void StartProgram(const std::string& path) override { programs.push_back(path); }
};

}  // namespace zq::test
