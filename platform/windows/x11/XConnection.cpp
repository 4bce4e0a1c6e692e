/*
 * Wraps the toolkit's xcb connection in small calls that send requests, wait for replies and read
 * checked values out of them. A property read goes through askProperty(), which sends, and
 * collect(), which waits; words() then checks the format, and listsAtom(), windowIn() and
 * frameExtentsIn() build on it. A failed request travels along as an empty holder and ends as an
 * empty span, false or nullopt. The chosen screen and the atoms found are kept for the life of the
 * process.
 */
#include "XConnection.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

namespace platform::x11 {

xcb_connection_t *connection()
{
    if (QGuiApplication::platformName() != QLatin1StringView("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// On a server of several screens the window manager of another screen than
// the first one is found only on that screen's root window.
xcb_window_t rootOf(xcb_connection_t *connection)
{
    static const int chosen = [] {
        int screen = 0;
        char *host = nullptr;
        int display = 0;
        // A null name makes xcb read DISPLAY: ":0.1" gives screen 1, ":0" gives screen 0. A name
        // that cannot be parsed falls back to the first screen. The host string is allocated by
        // xcb and has to be freed here.
        if (!xcb_parse_display(nullptr, &host, &display, &screen))
            screen = 0;
        std::free(host);
        return screen;
    }();
    auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Stops at the last screen, so that roots.data stays valid: with screen 3 chosen on a server
    // of two, rem falls from 2 to 1 and the second screen is taken.
    for (int i = 0; i < chosen && roots.rem > 1; ++i)
        xcb_screen_next(&roots);
    return roots.data->root;
}

// A name's atom never changes while the connection lasts, and the process
// has one; each look-up would otherwise cost a round trip to the server on
// every change of window.
xcb_atom_t atom(xcb_connection_t *connection, std::string_view name)
{
    static std::map<std::string, xcb_atom_t, std::less<>> known;
    if (const auto found = known.find(name); found != known.end())
        return found->second;
    // The 0 has the server create a name it does not know yet, so XCB_ATOM_NONE here means a
    // failed request. That failure is not remembered, and the next call asks again.
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(name.size()), name.data());
    const auto reply = owned(xcb_intern_atom_reply(connection, cookie, nullptr));
    if (!reply)
        return XCB_ATOM_NONE;
    known.emplace(name, reply->atom);
    return reply->atom;
}

xcb_get_property_cookie_t askProperty(xcb_connection_t *connection, xcb_window_t window,
                                      xcb_atom_t property, xcb_atom_t type, uint32_t length)
{
    // The length counts 32-bit units, not bytes. The first 0 leaves the property in place after
    // reading.
    return xcb_get_property(connection, 0, window, property, type, 0, length);
}

PropertyReply collect(xcb_connection_t *connection, xcb_get_property_cookie_t cookie)
{
    return owned(xcb_get_property_reply(connection, cookie, nullptr));
}

PropertyReply property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                       xcb_atom_t type, uint32_t length)
{
    return collect(connection, askProperty(connection, window, property, type, length));
}

std::span<const uint32_t> words(const PropertyReply &reply)
{
    if (!reply || reply->format != 32)
        return {};
    const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    // The length comes in bytes: 16 bytes make 4 values. The span points into the reply and is
    // valid only while its holder lives.
    return {values, size_t(xcb_get_property_value_length(reply.get()) / 4)};
}

bool listsAtom(const PropertyReply &reply, xcb_atom_t atom)
{
    const auto atoms = words(reply);
    return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

std::optional<xcb_window_t> windowIn(const PropertyReply &reply)
{
    const auto values = words(reply);
    if (values.size() != 1)
        return std::nullopt;
    return values[0];
}

xcb_get_property_cookie_t askFrameExtents(xcb_connection_t *connection, xcb_window_t window)
{
    return askProperty(connection, window, atom(connection, "_NET_FRAME_EXTENTS"),
                       XCB_ATOM_CARDINAL, 4);
}

std::optional<QMargins> frameExtentsIn(const PropertyReply &reply)
{
    const auto v = words(reply);
    if (v.size() != 4)
        return std::nullopt;
    // QMargins takes left, top, right, bottom, hence the swapped middle pair: the property 1, 2,
    // 30, 4 becomes QMargins(1, 30, 2, 4).
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

std::optional<QMargins> frameExtents(xcb_connection_t *connection, xcb_window_t window)
{
    return frameExtentsIn(collect(connection, askFrameExtents(connection, window)));
}

void tellWindowManager(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t type)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    // The event goes to the root window, where the window manager listens with these masks;
    // message.window tells it which window is meant.
    xcb_send_event(connection, 0, rootOf(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
}

} // namespace platform::x11
