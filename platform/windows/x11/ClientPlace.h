#pragma once

#include "XConnection.h"

#include <QMargins>
#include <QRect>

#include <optional>

class QWidget;

// Where a top-level window lies on the window server, and the toolkit's own
// record of it in the same device pixels.
namespace platform::x11 {

// The question where a window lies, sent and not yet answered. The window
// is nearly always on the first screen, so its origin there is asked for
// along with its size, and asked again only if not.
struct ClientRectQuestion
{
    xcb_window_t id;
    xcb_window_t guessedRoot;
    xcb_translate_coordinates_cookie_t guessedOrigin;
    xcb_get_geometry_cookie_t geometry;
};

ClientRectQuestion askClientRect(xcb_connection_t *connection, xcb_window_t id);
std::optional<QRect> clientRectIn(xcb_connection_t *connection, const ClientRectQuestion &question);
// A question whose answer is no longer wanted.
void dropAnswer(xcb_connection_t *connection, const ClientRectQuestion &question);
std::optional<QRect> clientRect(xcb_connection_t *connection, xcb_window_t id);

// Asks the window manager for the window to lie at this client rectangle.
void askPlace(xcb_connection_t *connection, xcb_window_t id, const QRect &client);

} // namespace platform::x11

namespace platform {

qreal pixelRatio(QWidget &window);
// The toolkit's record of the window's place, in device pixels.
QRect deviceGeometry(QWidget &window);
QMargins toDevice(const QMargins &margins, qreal ratio);

} // namespace platform
