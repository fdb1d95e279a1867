/*
 * Stands in for a dialog's real window in tests. The dialog calls the overrides, which write to
 * plain public fields; a test reads those fields afterwards, or sets some beforehand to decide
 * what the dialog is told. The shared part is a template over the view interface, so a fake for a
 * richer interface adds just the calls that interface has on top.
 */
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ui/shell/confirm_dlg.h"
#include "ui/shell/notice_dlg.h"

namespace zq::test {

// Records what a skinned dialog asks of its window.
template <class Base>
class CFakeDialogViewT : public Base {
public:
    SkinRect window{100, 50, 400, 250};
    bool colourKey = true;
    std::string text;
    std::map<int, std::pair<int, int>> buttons;  // id -> position
    std::map<int, SkinRect> controls;
    std::vector<int> sysCommands;
    int moves = 0;
    bool captured = false;
    bool minimiseStyle = false;
    SkinCursor cursor = SkinCursor::kArrow;
    std::vector<SkinRect> moved;

    SkinRect ClientRect() const override { return {0, 0, window.Width(), window.Height()}; }
    SkinRect WindowRect() const override { return window; }
    std::string WindowText() const override { return text; }
    void SetWindowText(const std::string& gbk) override { text = gbk; }
    bool EnableColourKey(SkinRgb) override { return colourKey; }
    // The position -1, -1 marks a button that was created but not yet placed; MoveButton
    // overwrites it, so the last position is the one kept.
    void CreateButton(int id, CSkinImageButton&) override { buttons[id] = {-1, -1}; }
    void MoveButton(int id, int x, int y) override { buttons[id] = {x, y}; }
    void AddMinimiseStyle() override { minimiseStyle = true; }
    void SendSysCommand(ISkinDialogView::SysCommand c) override { sysCommands.push_back(c); }
    void StartSystemMove() override { ++moves; }
    void SetCursorShape(SkinCursor c) override { cursor = c; }
    void SetCapture() override { captured = true; }
    void ReleaseCapture() override { captured = false; }
    void MoveWindow(const SkinRect& r) override {
        window = r;
        moved.push_back(r);
    }
    // An id the test did not list gives a default SkinRect, and the lookup adds no entry.
    SkinRect ControlRect(int id) const override {
        auto it = controls.find(id);
        return it == controls.end() ? SkinRect{} : it->second;
    }
};

using CFakeDialogView = CFakeDialogViewT<ISkinDialogView>;

class CFakeNoticeView : public CFakeDialogViewT<INoticeView> {
public:
    bool centred = false;
    int answer = 1;
    std::string textWhenShown;
    CNoticeDlg* dlg = nullptr;
    void CenterOnDesktop() override { centred = true; }
    // Returns the prepared answer at once, without a message loop. The text is taken here because
    // a test cannot look while the call runs; dlg is not owned, and while it is null textWhenShown
    // stays empty.
    int RunModal() override {
        if (dlg) textWhenShown = dlg->Text();
        return answer;
    }
};

class CFakeConfirmView : public CFakeDialogViewT<IConfirmView> {
public:
    int answer = 1;
    int RunModal() override { return answer; }
};

}  // namespace zq::test
