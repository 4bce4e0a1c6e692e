#pragma once

#include <QMargins>

class QWidget;

namespace platform {

// The width of the frame that the window manager draws around a top-level
// window: left, top (caption bar included), right, bottom. Creates the
// native window if needed, and asks the window manager before the window is
// first mapped, so that the window never has to be resized on screen.
QMargins frameExtents(QWidget &window);

} // namespace platform
