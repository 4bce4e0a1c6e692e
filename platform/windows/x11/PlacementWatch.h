#pragma once

#include "ClientPlace.h"
#include "PlacementDecision.h"
#include "XConnection.h"

#include <QRect>

#include <map>
#include <optional>

class QWidget;

// The program's requests for its windows' places, as the window server sees
// them carried out or not; which place counts is PlacementRequests' decision.
namespace platform::x11 {

class PlacementWatch
{
public:
    PlacementWatch();

    // The window is about to be placed anew (no rectangle) or has been
    // asked to lie at a client rectangle.
    void expect(xcb_connection_t *connection, xcb_window_t id, const std::optional<QRect> &client);
    bool awaited(xcb_connection_t *connection, xcb_window_t id);

    void noteConfigured(xcb_connection_t *connection, const xcb_generic_event_t *event);
    // A window manager takes a window over, or lets it go, by putting it
    // into a frame of its own or out of it; one that does not reparent
    // writes its state on the window all the same.
    void noteTakeOver(xcb_connection_t *connection, const xcb_generic_event_t *event,
                      xcb_window_t window, QWidget &widget);
    // The frame of a window has been looked at after events that may have
    // been a take-over.
    void askAgainIfUnheeded(xcb_connection_t *connection, xcb_window_t window);

private:
    PlacementRequests m_requests;
    // Where windows being placed were, asked as they are placed and read
    // only if needed.
    std::map<xcb_window_t, ClientRectQuestion> m_before;
};

} // namespace platform::x11
