#pragma once

#include <QMargins>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

// The one way this layer talks to the X server: through the connection the
// toolkit has opened, with replies that free themselves and atoms looked up
// once. The rest of the layer sees none of this; it asks the questions of
// the other headers here in the toolkit's own terms.
namespace platform::x11 {

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
// A reply or error from the server, freed with the holder.
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

template <class T> Reply<T> owned(T *reply)
{
    return Reply<T>(reply);
}

using PropertyReply = Reply<xcb_get_property_reply_t>;

// The running application's connection, or none when it does not show its
// windows on an X server.
xcb_connection_t *connection();

// The root window of the screen the program's windows are on: the one the
// display's name chooses, as the toolkit connected to it.
xcb_window_t rootOf(xcb_connection_t *connection);

// A name's atom; each name is asked of the server once per process.
xcb_atom_t atom(xcb_connection_t *connection, std::string_view name);

// Questions to the server are sent first and their answers collected
// afterwards, so that questions that do not depend on each other's answers
// cost one round trip together instead of one each.
xcb_get_property_cookie_t askProperty(xcb_connection_t *connection, xcb_window_t window,
                                      xcb_atom_t property, xcb_atom_t type, uint32_t length);
PropertyReply collect(xcb_connection_t *connection, xcb_get_property_cookie_t cookie);
PropertyReply property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                       xcb_atom_t type, uint32_t length);

// The values of a property of 32-bit values; none for any other.
std::span<const uint32_t> words(const PropertyReply &reply);
bool listsAtom(const PropertyReply &reply, xcb_atom_t atom);
// A property naming one window.
std::optional<xcb_window_t> windowIn(const PropertyReply &reply);

// _NET_FRAME_EXTENTS, which lists left, right, top and bottom.
xcb_get_property_cookie_t askFrameExtents(xcb_connection_t *connection, xcb_window_t window);
std::optional<QMargins> frameExtentsIn(const PropertyReply &reply);
std::optional<QMargins> frameExtents(xcb_connection_t *connection, xcb_window_t window);

// Asks the window manager, by a message to the root window, to act on a
// window, as the window manager conventions have clients do.
void tellWindowManager(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t type);

} // namespace platform::x11
