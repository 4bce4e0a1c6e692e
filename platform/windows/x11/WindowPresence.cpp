#include "WindowPresence.h"

#include "XConnection.h"

#include <QByteArray>
#include <QWidget>

namespace platform {

namespace {

constexpr uint32_t IconicState = 3;

// The ICCCM state that only the window manager writes: 0 withdrawn,
// 1 normal, 3 iconic; 0 too while it has never managed the window.
uint32_t wmState(xcb_connection_t *connection, xcb_window_t window)
{
    const xcb_atom_t name = x11::atom(connection, "WM_STATE");
    if (name == XCB_ATOM_NONE)
        return 0;
    const auto state = x11::words(x11::property(connection, window, name, name, 2));
    return state.empty() ? 0 : state[0];
}

} // namespace

ScreenPresence screenPresence(QWidget &window)
{
    xcb_connection_t *connection = x11::connection();
    if (!connection || !window.testAttribute(Qt::WA_WState_Created))
        return ScreenPresence::Unknown;
    const auto id = xcb_window_t(window.winId());
    const auto attributes = x11::owned(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, id), nullptr));
    if (!attributes)
        return ScreenPresence::Unknown;
    if (attributes->map_state == XCB_MAP_STATE_VIEWABLE)
        return ScreenPresence::OnScreen;
    if (wmState(connection, id) == IconicState)
        return ScreenPresence::HeldByWindowManager;
    // A window manager that lets go of a window puts it back on the root
    // window; the state it wrote may stay behind (fluxbox leaves "normal").
    const auto tree =
        x11::owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr));
    if (!tree)
        return ScreenPresence::Unknown;
    return tree->parent == tree->root ? ScreenPresence::Lost : ScreenPresence::HeldByWindowManager;
}

void mapAgain(QWidget &window)
{
    if (xcb_connection_t *connection = x11::connection()) {
        xcb_map_window(connection, xcb_window_t(window.winId()));
        xcb_flush(connection);
    }
}

bool windowServerEventsWatchable()
{
    return x11::connection() != nullptr;
}

std::optional<quintptr> unmappedBy(const QByteArray &eventType, const void *message)
{
    if (eventType != "xcb_generic_event_t")
        return std::nullopt;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_UNMAP_NOTIFY)
        return std::nullopt;
    return reinterpret_cast<const xcb_unmap_notify_event_t *>(event)->window;
}

} // namespace platform
