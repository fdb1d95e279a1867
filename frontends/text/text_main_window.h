#pragma once
#include <functional>
#include <string>

#include "ui/shell/main_window_port.h"
#include "frontends/text/console_printer.h"
#include "frontends/text/text_main_skin_view.h"

namespace zq::text {

// The main window of a terminal: a state (shown, hidden, minimised) and a line for each change. Painting the
// caption prints the caption text; destroying the window hands over to the front end's tear-down.
class CTextMainWindow : public IMainWindowPort {
public:
    enum class State { kCreated, kShown, kHidden, kMinimised };

    explicit CTextMainWindow(CConsolePrinter& printer) : m_printer(printer) {}

    void SetCaptionSource(std::function<std::string()> gbkCaption) { m_caption = std::move(gbkCaption); }
    // Runs once, on the first Destroy.
    void SetOnDestroy(std::function<void()> onDestroy) { m_onDestroy = std::move(onDestroy); }

    void SetTitle(const std::string& gbkText) override { m_printer.Title(gbkText); }
    ISkinDialogView& SkinView() override { return m_skin; }
    void ShowNormal() override { Change(State::kShown, "shown"); }
    void Hide() override { Change(State::kHidden, "hidden"); }
    void BringToFront() override { m_printer.Window("front"); }
    void Destroy() override;
    void ScreenSize(int& width, int& height) const override;
    void WindowSize(int& width, int& height) const override;
    void MoveTo(int x, int y) override;
    bool IsMinimised() const override { return m_state == State::kMinimised; }
    void Restore() override;
    void RepaintCaption() override;
    void ShowTrayMenu(const TrayMenu& menu) override;

    // The window manager's minimise button.
    void Minimise() { Change(State::kMinimised, "minimised"); }

    State GetState() const { return m_state; }
    bool Destroyed() const { return m_destroyed; }

private:
    CTextMainSkinView m_skin;
    void Change(State state, const char* word);

    CConsolePrinter& m_printer;
    std::function<std::string()> m_caption;
    std::function<void()> m_onDestroy;
    State m_state = State::kCreated;
    bool m_destroyed = false;
    int m_x = 0;
    int m_y = 0;
};

}  // namespace zq::text
