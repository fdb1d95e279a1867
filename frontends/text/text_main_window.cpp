/*
 * Keeps the main window as a state and prints a line when that state really changes. Destroy is
 * final: later state changes and caption repaints do nothing.
 */
#include "frontends/text/text_main_window.h"

#include "ui/shell/system_tray.h"

namespace zq::text {

namespace {

// A notional screen and the window's size (template 102, 128×281 dialog units, in pixels).
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
// From the dialog units: 128 × 1.5 = 192 across, 281 × 2 = 562 down.
constexpr int kWindowWidth = 192;
constexpr int kWindowHeight = 562;

}  // namespace

void CTextMainWindow::Change(State state, const char* word) {
    if (m_destroyed || m_state == state) return;
    m_state = state;
    m_printer.Window(word);
}

void CTextMainWindow::Destroy() {
    if (m_destroyed) return;
    // Set before the callback runs, so a Destroy called from inside it returns at once.
    m_destroyed = true;
    m_printer.Window("destroyed");
    if (m_onDestroy) m_onDestroy();
}

void CTextMainWindow::ScreenSize(int& width, int& height) const {
    width = kScreenWidth;
    height = kScreenHeight;
}

void CTextMainWindow::WindowSize(int& width, int& height) const {
    width = kWindowWidth;
    height = kWindowHeight;
}

void CTextMainWindow::MoveTo(int x, int y) {
    m_x = x;
    m_y = y;
}

void CTextMainWindow::Restore() {
    // A hidden window stays hidden; only a minimised one comes back.
    if (m_state == State::kMinimised) Change(State::kShown, "restored");
}

void CTextMainWindow::RepaintCaption() {
    if (m_caption && !m_destroyed) m_printer.Caption(m_caption());
}

void CTextMainWindow::ShowTrayMenu(const TrayMenu& menu) {
    m_printer.TrayMenu(menu.m_popup, menu.m_defaultItem, menu.m_defaultByPosition);
}

}  // namespace zq::text
