#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace bench {

// Sets up the process as the program does before its first window: no Qt
// scaling, the Fusion style, and the same fallbacks for the design's font.
// Call before the QApplication is created and again after, as named.
void prepareEnvironment();
void prepareApplication();

// Places a top-level window by its outer rectangle, frame included, as the
// form definitions describe it. The frame's size is asked of the window
// manager before the window is mapped, which is the one exchange with the
// window manager that any program showing such a window has to make.
// The frame that the window manager draws around the window: left, top,
// right and bottom, asked of it before the window is first mapped.
QMargins frameOf(QWidget &window);

void placeByOuterRect(QWidget &window, const QRect &outer);

} // namespace bench
