/*
 * Feeds the window server's events and the program's own placings into m_requests, and sends
 * whatever place it hands back. Calling expect without a rectangle leaves an unread question about
 * the window's position in m_before. After noteTakeOver has marked the window, askAgainIfUnheeded
 * may read that answer and ask for the place once more.
 */
#include "PlacementWatch.h"

namespace platform::x11 {

PlacementWatch::PlacementWatch()
    : m_requests([this](WindowId window) {
          // A question still here was never read; its reply must be dropped, or it would stay
          // queued on the connection.
          if (const auto question = m_before.find(window); question != m_before.end()) {
              if (xcb_connection_t *c = connection())
                  dropAnswer(c, question->second);
              m_before.erase(question);
          }
      })
{}

void PlacementWatch::expect(xcb_connection_t *connection, xcb_window_t id,
                            const std::optional<QRect> &client)
{
    const auto now = [connection, id] { return clientRect(connection, id); };
    if (client) {
        m_requests.asked(id, *client, now(), FrameClock::now());
        return;
    }
    if (const auto again = m_requests.placing(id, now))
        askPlace(connection, id, *again);
    // This must follow placing, which forgets any former request and, through the callback, erases
    // the question stored for this window.
    m_before.insert_or_assign(id, askClientRect(connection, id));
}

bool PlacementWatch::awaited(xcb_connection_t *connection, xcb_window_t id)
{
    return m_requests.awaited(
        id, [connection, id] { return clientRect(connection, id); }, FrameClock::now());
}

void PlacementWatch::noteConfigured(xcb_connection_t *connection, const xcb_generic_event_t *event)
{
    if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY)
        return;
    const auto *notify = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
    if (notify->event != notify->window)
        return;
    // The top bit marks an event sent by a client: 0x96 is ConfigureNotify, 22, with 0x80 added.
    const bool synthetic = event->response_type & 0x80;
    const xcb_window_t id = notify->window;
    m_requests.configured(id, QRect(notify->x, notify->y, notify->width, notify->height), synthetic,
                          [connection, id] { return clientRect(connection, id); });
}

void PlacementWatch::noteTakeOver(xcb_connection_t *connection, const xcb_generic_event_t *event,
                                  xcb_window_t window, QWidget &widget)
{
    const int type = event->response_type & 0x7f;
    const bool takenOver = type == XCB_REPARENT_NOTIFY ||
                           (type == XCB_PROPERTY_NOTIFY &&
                            reinterpret_cast<const xcb_property_notify_event_t *>(event)->atom ==
                                atom(connection, "WM_STATE"));
    if (takenOver)
        m_requests.takenOver(window, deviceGeometry(widget));
}

void PlacementWatch::askAgainIfUnheeded(xcb_connection_t *connection, xcb_window_t window)
{
    const auto before = [this, connection, window]() -> std::optional<QRect> {
        const auto question = m_before.find(window);
        if (question == m_before.end())
            return std::nullopt;
        const auto where = clientRectIn(connection, question->second);
        // A reply can be collected only once, so its question goes too.
        m_before.erase(question);
        return where;
    };
    // A window at x 0 before, asked to x 100 and still at 0, is asked again; one found at 40 stays
    // there.
    const auto again = m_requests.afterTakeOver(
        window, before, [connection, window] { return clientRect(connection, window); },
        FrameClock::now());
    if (again)
        askPlace(connection, window, *again);
}

} // namespace platform::x11
