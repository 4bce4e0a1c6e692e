/*
 * Reads a window's origin and size with two X requests sent together, so one wait usually covers
 * both. A question can be left open while the caller does other work, but it must then be read or
 * dropped, once. The rest requests a new place and scales the toolkit's logical geometry to device
 * pixels.
 */
#include "ClientPlace.h"

#include <QWidget>
#include <QWindow>

namespace platform::x11 {

ClientRectQuestion askClientRect(xcb_connection_t *connection, xcb_window_t id)
{
    const xcb_window_t guess = rootOf(connection);
    return {id, guess, xcb_translate_coordinates(connection, id, guess, 0, 0),
            xcb_get_geometry(connection, id)};
}

std::optional<QRect> clientRectIn(xcb_connection_t *connection, const ClientRectQuestion &question)
{
    // Both replies are collected before any return, so neither stays queued on the connection.
    auto origin =
        owned(xcb_translate_coordinates_reply(connection, question.guessedOrigin, nullptr));
    const auto geometry = owned(xcb_get_geometry_reply(connection, question.geometry, nullptr));
    if (!geometry)
        return std::nullopt;
    // An origin measured against another root is useless; asking again costs a second round trip.
    if (geometry->root != question.guessedRoot)
        origin.reset(xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, question.id, geometry->root, 0, 0),
            nullptr));
    if (!origin)
        return std::nullopt;
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

void dropAnswer(xcb_connection_t *connection, const ClientRectQuestion &question)
{
    xcb_discard_reply(connection, question.guessedOrigin.sequence);
    xcb_discard_reply(connection, question.geometry.sequence);
}

std::optional<QRect> clientRect(xcb_connection_t *connection, xcb_window_t id)
{
    return clientRectIn(connection, askClientRect(connection, id));
}

void askPlace(xcb_connection_t *connection, xcb_window_t id, const QRect &client)
{
    // Values must follow the order of the mask bits; a negative x such as -8 keeps its bit pattern
    // through the cast.
    const uint32_t values[] = {uint32_t(client.x()), uint32_t(client.y()), uint32_t(client.width()),
                               uint32_t(client.height())};
    xcb_configure_window(connection, id,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    // No reply is awaited, so without this the request could linger in the output buffer.
    xcb_flush(connection);
}

} // namespace platform::x11

namespace platform {

qreal pixelRatio(QWidget &window)
{
    return window.windowHandle() ? window.windowHandle()->devicePixelRatio()
                                 : window.devicePixelRatioF();
}

QRect deviceGeometry(QWidget &window)
{
    const qreal ratio = pixelRatio(window);
    const QRect logical = window.geometry();
    // Position and size are rounded separately: at ratio 1.5, x 101 becomes 152 and width 201
    // becomes 302.
    return QRect(QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio)),
                 QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
}

QMargins toDevice(const QMargins &margins, qreal ratio)
{
    return QMargins(qRound(margins.left() * ratio), qRound(margins.top() * ratio),
                    qRound(margins.right() * ratio), qRound(margins.bottom() * ratio));
}

} // namespace platform
