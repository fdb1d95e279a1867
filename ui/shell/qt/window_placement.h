#pragma once

class QWidget;

namespace zq {

// Centres a top-level window on the available desktop of its screen (the primary one before it is shown).
void CenterOnScreen(QWidget& window);
// Shows a modeless window (restored when minimised) and brings it to the foreground.
void ShowForeground(QWidget& window);

}  // namespace zq
