#pragma once
// Windows drawn for a larger screen than the one they open on (the order window is 1391 × 896;
// many shop laptops show 1366 × 768): the window keeps its contents at their size and gets
// scroll bars, so every control can still be reached. On a screen where it fits nothing changes.
#include <QRect>

class QWidget;

namespace wf {

// Room kept for the window manager's title bar and borders, which a window's own size leaves out.
inline constexpr int kWindowFrameWidth = 16;
inline constexpr int kWindowFrameHeight = 40;

// When window (a top-level window whose controls stand at fixed places) is, with its frame,
// larger than available: puts its controls into a scroll area on a page of the window's own
// size, shrinks the window to available and moves it into it. True when it did so. A window is
// fitted once; a window laid out by a layout of its own is left to that layout.
bool fit_window_to_screen(QWidget* window, const QRect& available);

// From now on, every dialog window that is shown is fitted to the work area of its screen.
// Called once at start, after the application object exists.
void fit_windows_to_screen();

}  // namespace wf
