#include "WindowManager.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

namespace platform {

namespace {

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t *x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1StringView("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

Reply<xcb_get_property_reply_t> getProperty(xcb_connection_t *connection, xcb_window_t window,
                                            xcb_atom_t property, xcb_atom_t type, uint32_t length)
{
    const auto cookie = xcb_get_property(connection, 0, window, property, type, 0, length);
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(connection, cookie, nullptr));
}

std::optional<QMargins> readExtents(xcb_connection_t *connection, xcb_window_t window,
                                    xcb_atom_t extents)
{
    const auto reply = getProperty(connection, window, extents, XCB_ATOM_CARDINAL, 4);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    // The property lists left, right, top, bottom.
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

bool windowManagerSupports(xcb_connection_t *connection, xcb_window_t root, xcb_atom_t feature)
{
    const auto reply = getProperty(connection, root, internAtom(connection, "_NET_SUPPORTED"),
                                   XCB_ATOM_ATOM, 4096);
    if (!reply || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(atoms, atoms + count, feature) != atoms + count;
}

QMargins x11FrameExtents(QWidget &window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return {};
    const auto id = xcb_window_t(window.winId());
    const xcb_atom_t extents = internAtom(connection, "_NET_FRAME_EXTENTS");
    if (const auto known = readExtents(connection, id, extents))
        return *known;

    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr));
    if (!tree)
        return {};
    const xcb_atom_t request = internAtom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    if (!windowManagerSupports(connection, tree->root, request))
        return {};

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(connection, 0, tree->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);

    // A window manager answers within a few milliseconds; one that does not
    // answer at all leaves the window without a known frame.
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(500);
    while (steady_clock::now() < deadline) {
        if (const auto answered = readExtents(connection, id, extents))
            return *answered;
        std::this_thread::sleep_for(microseconds(500));
    }
    return {};
}

} // namespace

QRect outerGeometry(QWidget &window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window.testAttribute(Qt::WA_WState_Created))
        return window.frameGeometry();
    const auto id = xcb_window_t(window.winId());
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    if (!geometry)
        return window.frameGeometry();
    const Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, geometry->root, 0, 0), nullptr));
    if (!origin)
        return window.frameGeometry();
    const QRect client(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    const auto frame = readExtents(connection, id, internAtom(connection, "_NET_FRAME_EXTENTS"));
    return frame ? client.marginsAdded(*frame) : client;
}

bool requestIconicStart(QWidget &window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return false;
    const auto id = xcb_window_t(window.winId());
    // WM_HINTS: flags, input, initial state, icon pixmap, icon window, icon
    // x and y, icon mask, window group. Qt has set the group; keep it.
    constexpr uint32_t StateHint = 1 << 1;
    constexpr uint32_t IconicState = 3;
    uint32_t hints[9] = {};
    const auto reply = getProperty(connection, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 9);
    if (reply && reply->format == 32) {
        const int length = std::min(xcb_get_property_value_length(reply.get()), int(sizeof hints));
        std::memcpy(hints, xcb_get_property_value(reply.get()), size_t(length));
    }
    hints[0] |= StateHint;
    hints[2] = IconicState;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
                        32, 9, hints);
    // Some window managers (mutter) ignore the initial state alone and start
    // the window minimised only when _NET_WM_STATE says so before the map,
    // as Qt's own minimised windows do.
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t hidden = internAtom(connection, "_NET_WM_STATE_HIDDEN");
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &hidden);
    xcb_flush(connection);
    return true;
}

void sendRequests()
{
    if (xcb_connection_t *connection = x11Connection())
        xcb_flush(connection);
}

QMargins frameExtents(QWidget &window)
{
    // Every window of the program has the same kind of frame, so the window
    // manager is asked once.
    static std::optional<QMargins> known;
    window.winId();
    if (known)
        return *known;
    QMargins margins;
    if (QGuiApplication::platformName() == QLatin1StringView("xcb"))
        margins = x11FrameExtents(window);
    else if (window.windowHandle())
        margins = window.windowHandle()->frameMargins();
    if (!margins.isNull())
        known = margins;
    return margins;
}

} // namespace platform
