#pragma once

class QIcon;
class QWidget;

namespace zq {

// Centres a top-level window on the available desktop of its screen (the primary one before it is shown).
void CenterOnScreen(QWidget& window);
// Shows a modeless window (restored when minimised) with the client's icons (large 128, small 245) and brings
// it to the foreground.
void ShowForeground(QWidget& window);
// The client's icons as one icon; empty when the pictures are missing.
const QIcon& ClientIcon();

}  // namespace zq
