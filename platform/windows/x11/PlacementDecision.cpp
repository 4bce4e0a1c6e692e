#include "PlacementDecision.h"

#include <utility>

namespace platform {

void PlacementRequests::forget(Requests::iterator request)
{
    const WindowId window = request->first;
    m_requests.erase(request);
    if (m_forgotten)
        m_forgotten(window);
}

void PlacementRequests::keep(WindowId window, Request request)
{
    if (const auto old = m_requests.find(window); old != m_requests.end())
        forget(old);
    m_requests.emplace(window, std::move(request));
}

std::optional<QRect> PlacementRequests::placing(WindowId window, const Where &now)
{
    std::optional<QRect> again;
    if (const auto held = m_requests.find(window);
        held != m_requests.end() && !held->second.placing && unheeded(held->second.place, now()))
        again = held->second.place.asked;
    Request request;
    request.placing = true;
    request.beforeToRead = true;
    keep(window, request);
    return again;
}

void PlacementRequests::asked(WindowId window, const QRect &client,
                              const std::optional<QRect> &before, Time now)
{
    Request request;
    request.place = PlaceAsked{client, before};
    request.until = now + answerWait;
    keep(window, request);
}

bool PlacementRequests::awaited(WindowId window, const Where &now, Time time)
{
    const auto request = m_requests.find(window);
    if (request == m_requests.end() || request->second.placing)
        return false;
    if (time < request->second.until)
        return true;
    if (askedPlaceHolds(request->second.place, now(), true))
        return true;
    forget(request);
    return false;
}

// The window manager's answer to the program's request is the one that
// shows the rectangle asked for; others before it are from its own work on
// the window.
void PlacementRequests::configured(WindowId window, const QRect &told, bool synthetic,
                                   const Where &now)
{
    const auto request = m_requests.find(window);
    if (request == m_requests.end() || request->second.placing)
        return;
    const QRect &client = request->second.place.asked;
    if (told.size() != client.size())
        return;
    if (synthetic ? told == client : now() == client)
        forget(request);
}

void PlacementRequests::takenOver(WindowId window, const QRect &toolkitPlace)
{
    const auto request = m_requests.find(window);
    if (request == m_requests.end())
        return;
    request->second.takenOver = true;
    if (request->second.placing && request->second.place.asked.isNull())
        request->second.place.asked = toolkitPlace;
}

// A request that the window manager before did nothing with is lost with
// it: the one that takes the window over finds it where it was, and may
// find the same frame as the program last measured, so that nothing else
// would put the window right. It is sent once more, to the new window
// manager, after the frame's own correction, if that made none.
std::optional<QRect> PlacementRequests::afterTakeOver(WindowId window, const Where &before,
                                                      const Where &now, Time time)
{
    const auto request = m_requests.find(window);
    if (request == m_requests.end() || !std::exchange(request->second.takenOver, false))
        return std::nullopt;
    if (std::exchange(request->second.beforeToRead, false))
        request->second.place.before = before();
    if (!unheeded(request->second.place, now()))
        return std::nullopt;
    request->second.until = time + answerWait;
    return request->second.place.asked;
}

} // namespace platform
