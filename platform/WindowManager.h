#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace platform {

// The width of the frame that the window manager draws around a top-level
// window: left, top (caption bar included), right, bottom. Creates the
// native window if needed, and asks the window manager before the window is
// first mapped, so that the window never has to be resized on screen.
QMargins frameExtents(QWidget &window);

// Where a window on screen is now, frame and caption bar included, as the
// window server has it: after the user moves a window, the toolkit's own
// record can lag behind.
QRect outerGeometry(QWidget &window);

// Asks the window manager to show a window that has not yet appeared as an
// icon, without activating it. Returns false where that cannot be asked
// before the window appears, and the caller minimises it instead.
bool requestIconicStart(QWidget &window);

// Sends the requests made so far to the window server now, rather than when
// the event loop next waits, so that it can work on them meanwhile.
void sendRequests();

} // namespace platform
