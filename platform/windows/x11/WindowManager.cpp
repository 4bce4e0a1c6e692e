/*
 * Answers questions about a QWidget's frame and place by passing its window id and the toolkit's X
 * connection to one shared DesktopState. Without an X connection, the questions are answered from
 * what Qt itself has on record, and the requests do nothing. Functions that need an existing
 * window get their connection from connectionFor(), which gives none for a widget not yet created.
 * watchFrames() ties the same state to the application's native events until the application
 * object goes.
 */
#include "WindowManager.h"

#include "ClientPlace.h"
#include "DesktopState.h"
#include "XConnection.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace platform {

namespace x11 {

DesktopState &desktop()
{
    static DesktopState state;
    return state;
}

} // namespace x11

namespace {

// winId() makes the widget native if it is not yet, so a caller that must not cause that asks
// connectionFor() first.
xcb_window_t idOf(QWidget &window)
{
    return xcb_window_t(window.winId());
}

// The window server has a window only once the toolkit has created it.
xcb_connection_t *connectionFor(QWidget &window)
{
    return window.testAttribute(Qt::WA_WState_Created) ? x11::connection() : nullptr;
}

} // namespace

std::optional<QMargins> currentFrame(QWidget &window)
{
    if (xcb_connection_t *connection = x11::connection())
        return x11::desktop().frames.current(connection, idOf(window));
    if (!window.windowHandle())
        return std::nullopt;
    return toDevice(window.windowHandle()->frameMargins(), pixelRatio(window));
}

std::optional<QMargins> expectedFrame(QWidget &window)
{
    // The window is made native here, where it was not yet, whatever the
    // window system.
    const xcb_window_t id = idOf(window);
    if (xcb_connection_t *connection = x11::connection())
        return x11::desktop().frames.expected(connection, id);
    return currentFrame(window);
}

std::optional<QRect> clientOnScreen(QWidget &window)
{
    if (xcb_connection_t *connection = connectionFor(window))
        return x11::clientRect(connection, idOf(window));
    return deviceGeometry(window);
}

std::function<std::optional<QRect>()> askClientOnScreen(QWidget &window)
{
    xcb_connection_t *connection = connectionFor(window);
    if (!connection) {
        // With no connection to send a question on, the place is read now and kept, so the answer
        // still dates from before whatever is done to the window next.
        const auto now = clientOnScreen(window);
        return [now] { return now; };
    }
    const x11::ClientRectQuestion question = x11::askClientRect(connection, idOf(window));
    // xcb hands out the reply to a request once, which is why the returned function may not be
    // called twice.
    return [connection, question] { return x11::clientRectIn(connection, question); };
}

void expectConfigured(QWidget &window, const std::optional<QRect> &client)
{
    if (xcb_connection_t *connection = connectionFor(window))
        x11::desktop().placements.expect(connection, idOf(window), client);
}

bool configureAwaited(QWidget &window)
{
    xcb_connection_t *connection = connectionFor(window);
    return connection && x11::desktop().placements.awaited(connection, idOf(window));
}

bool framedOutOfNormalState(QWidget &window)
{
    // Outside X the toolkit's record has to do. Under X a window not yet created counts as not
    // framed, and the answer is false.
    if (!x11::connection())
        return window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    xcb_connection_t *connection = connectionFor(window);
    return connection && x11::desktop().frames.framedOutOfNormalState(connection, idOf(window));
}

namespace {

void dropFrameWatcher()
{
    x11::DesktopState &desktop = x11::desktop();
    desktop.manager.setEventsWatched(false);
    desktop.watcher.reset();
}

} // namespace

void watchFrames(std::function<void(QWidget &)> changed)
{
    xcb_connection_t *connection = x11::connection();
    x11::DesktopState &desktop = x11::desktop();
    // While a watcher exists, a further call changes nothing and its callback is dropped.
    if (!connection || desktop.watcher)
        return;
    desktop.watcher = std::make_unique<x11::FrameWatcher>(desktop, connection, std::move(changed));
    // Qt does not take ownership of the filter; the shared state keeps it alive.
    qApp->installNativeEventFilter(desktop.watcher.get());
    desktop.manager.setEventsWatched(true);
    // The watcher is of no use without the application object, and goes
    // with it, while the event dispatcher it is registered with still exists.
    qAddPostRoutine(dropFrameWatcher);
}

void sendRequests()
{
    if (xcb_connection_t *connection = x11::connection())
        xcb_flush(connection);
}

} // namespace platform
