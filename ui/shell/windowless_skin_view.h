#pragma once
#include "ui/shell/skin_dialog.h"

namespace zq {

// The window side of a skinned dialog where there is no window to show (the terminal front end, test
// fakes): buttons, cursor, capture and moves have nothing to act on. Views mix it in beside their own
// view interface and keep the size, the text and whatever they print or record.
class CWindowlessSkinView : public virtual ISkinDialogView {
public:
    bool EnableColourKey(SkinRgb) override { return false; }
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

}  // namespace zq
