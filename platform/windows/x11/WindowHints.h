#pragma once

class QWidget;

// What the program tells the window manager about a window before it is
// mapped, which is when window managers read it.
namespace platform {

// Asks the window manager to show a window that has not yet appeared as an
// icon, without activating it. Returns false where that cannot be asked
// before the window appears, and the caller minimises it instead.
bool requestIconicStart(QWidget &window);

// The window's iconic start is over: whenever it is mapped again, the window
// manager is to show it in its normal state. The initial state in WM_HINTS
// is read at every map of a withdrawn window, not only at the first one.
void endIconicStart(QWidget &window);

// Offers only moving and closing the window, with a border, a caption and
// its menu: Qt words the Motif hints from the window flags but always
// offers resizing with them.
void offerMoveAndCloseOnly(QWidget &window);

} // namespace platform
