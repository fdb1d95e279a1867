/*
 * Gives a dialog a window that exists only as fields: calls from the dialog become counters, flags
 * and map entries, while geometry queries are answered from one stored rectangle. A derived view
 * adds the control calls its own interface needs and fills the shared maps. Bind must come before
 * Create, which runs the dialog's initialisation through the bound pointer.
 */
#pragma once
#include <map>
#include <string>

#include "support/recording_canvas.h"
#include "ui/shell/skin_dialog.h"
#include "ui/shell/skin_edit.h"
#include "ui/shell/skin_text_button.h"

namespace zq::test {

// The window side of a modeless skinned dialog, recorded: created, shown, hidden, its controls' texts.
// `Base` is the dialog's view interface; `Dlg` the dialog that binds itself to it.
template <class Base, class Dlg>
class CRecordingSkinWindow : public Base {
public:
    Dlg* dlg = nullptr;
    // Left, top, right, bottom: the window is 320 wide and 200 high, so ClientRect starts out as
    // {0, 0, 320, 200}.
    SkinRect window{100, 50, 420, 250};
    std::string title;  // GBK
    std::map<int, std::string> texts;
    // Borrowed from the dialog, which must outlive any use of them here.
    std::map<int, CSkinTextButton*> textButtons;
    std::map<int, bool> shownControls;
    int creates = 0;
    int shows = 0;
    int hides = 0;
    bool visible = false;
    bool centred = false;
    std::vector<ISkinDialogView::SysCommand> sysCommands;
    CRecordingCanvas bitmaps;

    void Bind(Dlg& d) override { dlg = &d; }
    // Leaves `visible` alone: a created window counts as hidden until ShowAndActivate.
    void Create() override {
        ++creates;
        dlg->OnInitDialog(bitmaps);
    }
    void CenterOnDesktop() override { centred = true; }
    // Counts repeated calls too, so `shows` can exceed the number of times the window became
    // visible.
    void ShowAndActivate() override {
        ++shows;
        visible = true;
    }
    void Hide() override {
        ++hides;
        visible = false;
    }
    bool IsVisible() const override { return visible; }

    SkinRect ClientRect() const override { return {0, 0, window.Width(), window.Height()}; }
    SkinRect WindowRect() const override { return window; }
    std::string WindowText() const override { return title; }
    void SetWindowText(const std::string& gbk) override { title = gbk; }
    bool EnableColourKey(SkinRgb) override { return true; }
    void CreateButton(int, CSkinImageButton&) override {}
    void MoveButton(int, int, int) override {}
    void AddMinimiseStyle() override {}
    void SendSysCommand(ISkinDialogView::SysCommand c) override { sysCommands.push_back(c); }
    void StartSystemMove() override {}
    void SetCursorShape(SkinCursor) override {}
    void SetCapture() override {}
    void ReleaseCapture() override {}
    // Later WindowRect and ClientRect calls follow the new rectangle.
    void MoveWindow(const SkinRect& r) override { window = r; }
    SkinRect ControlRect(int) const override { return {}; }
};

}  // namespace zq::test
