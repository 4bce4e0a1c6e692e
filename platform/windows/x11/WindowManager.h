#pragma once

#include <QMargins>
#include <QRect>

#include <functional>
#include <optional>

class QWidget;

namespace platform {

// Questions to the window manager about a top-level window. Frames and
// places here are in device pixels, as the window server counts them; the
// window's own record in logical pixels is kept by WindowBounds.

// The frame, caption bar included, that the window manager puts round the
// window now: none when no window manager runs, _NET_FRAME_EXTENTS under one
// that keeps the window manager conventions, the frame window's geometry
// under one that does not. Empty while the window manager has not framed the
// window yet, while the window is maximised, full-screen or shaded, when
// its frame is not the normal one, and for a while after it leaves such a
// state, until the window manager has announced its normal frame again.
// Every answer is remembered for expectedFrame().
std::optional<QMargins> currentFrame(QWidget &window);

// The frame a window about to be shown will get: the one last measured on
// this window under the same window manager, or else the window manager's
// answer to a request, waited for a few milliseconds at most; without a
// window manager, the one last measured on any window of the program. Empty
// when none is known.
std::optional<QMargins> expectedFrame(QWidget &window);

// Where the window itself lies on screen now, as the window server has it:
// after the user moves a window, the toolkit's own record can lag behind.
std::optional<QRect> clientOnScreen(QWidget &window);

// The same question, sent now, before whatever the window server is asked
// to do with the window next; the call returned waits for the answer, if it
// has not come yet, and gives it. Call it once.
std::function<std::optional<QRect>()> askClientOnScreen(QWidget &window);

// The program has asked for the window to lie at this client rectangle on
// screen while it is shown, and the window manager decides where it goes:
// until the window manager answers, the window server still shows where it
// had the window before. Without a rectangle, nothing is awaited any more,
// and the window is about to be placed anew. Either request, if the window
// manager does nothing with it, is sent again to the next window manager
// that takes the window over.
void expectConfigured(QWidget &window, const std::optional<QRect> &client);

// Whether the window manager has not yet answered that request: for a
// second at most once it has moved the window somewhere else, and for as
// long as nothing has moved the window at all.
bool configureAwaited(QWidget &window);

// Whether a window manager has taken the window into its frame and shows it
// in another state than its normal one (maximised, full-screen, shaded), by
// its record on the window server.
bool framedOutOfNormalState(QWidget &window);

// Calls back, later from the event loop, whenever the frame of a top-level
// window of the program may have changed: when it is mapped, reparented or
// given new frame extents, and when the window manager goes away.
void watchFrames(std::function<void(QWidget &)> changed);

// Sends the requests made so far to the window server now, rather than when
// the event loop next waits, so that it can work on them meanwhile.
void sendRequests();

} // namespace platform
