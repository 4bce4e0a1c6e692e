/*
 * Holds one xcb connection and uses it both to watch windows and to send key presses. A query
 * sends its request and blocks for the reply at once; where no usable reply comes, the caller gets
 * an empty result such as 0, false or nullopt. Events asked for with select come out of nextEvent,
 * which also flushes requests still waiting to be sent. tapKey keeps the extension's opcode and
 * the last keycode between calls, so its first press costs more round trips than later ones.
 */
#include "XProbe.h"

#include <xcb/xcbext.h>

#include <poll.h>
#include <sys/uio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

namespace xprobe {

namespace {

// xcb allocates replies with malloc, so they must go back through free rather than delete.
struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

} // namespace

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Display::Display()
{
    int screen = 0;
    m_c = xcb_connect(nullptr, &screen);
    if (!m_c || xcb_connection_has_error(m_c)) {
        std::fputs("cannot connect to the X server named by DISPLAY\n", stderr);
        std::exit(2);
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
    // xcb_connect reports the screen that DISPLAY names, but the roots can only be walked in
    // order: for ":0.1" the loop steps once.
    for (int i = 0; i < screen; ++i)
        xcb_screen_next(&it);
    m_root = it.data->root;
}

Display::~Display()
{
    xcb_disconnect(m_c);
}

xcb_atom_t Display::atom(const char *name)
{
    // The 0 lets the server create an atom it does not know yet, so XCB_ATOM_NONE here means that
    // the request itself failed.
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

void Display::select(xcb_window_t window, uint32_t mask)
{
    xcb_change_window_attributes(m_c, window, XCB_CW_EVENT_MASK, &mask);
}

void Display::sync()
{
    // The server handles a connection's requests in order, so the reply to this cheap query proves
    // that the earlier ones were processed. Its content is thrown away.
    std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
}

xcb_generic_event_t *Display::nextEvent(std::chrono::microseconds timeout)
{
    if (auto *event = xcb_poll_for_event(m_c))
        return event;
    // Buffered requests must leave before the sleep, or poll could wait for events that the server
    // was never asked for.
    xcb_flush(m_c);
    pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
    // poll counts whole milliseconds. Rounding up turns 100 µs into 1 ms, where rounding down
    // would give 0 and make a waiting caller spin.
    const int ms = int((timeout.count() + 999) / 1000);
    if (::poll(&fd, 1, ms) <= 0)
        return xcb_poll_for_queued_event(m_c);
    // The socket may have woken for something other than a complete event, so nullptr can come
    // back before the timeout is over.
    return xcb_poll_for_event(m_c);
}

std::string Display::name(xcb_window_t window)
{
    for (const xcb_atom_t property : {atom("_NET_WM_NAME"), xcb_atom_t(XCB_ATOM_WM_NAME)}) {
        // The length is counted in units of four bytes, so a name is cut after 4096 bytes.
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
            nullptr));
        if (reply && reply->format == 8 && xcb_get_property_value_length(reply.get()) > 0)
            return std::string(static_cast<const char *>(xcb_get_property_value(reply.get())),
                               size_t(xcb_get_property_value_length(reply.get())));
    }
    return {};
}

bool Display::viewable(xcb_window_t window)
{
    const Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, window), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

xcb_window_t Display::activeWindow()
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_c, xcb_get_property(m_c, 0, m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    // A property that is not set comes back with format 0. Four bytes are exactly one window id.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4)
        return 0;
    return *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
}

std::vector<xcb_window_t> Display::managedWindows()
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_c, xcb_get_property(m_c, 0, m_root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 1024),
        nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes make three windows.
    return {ids, ids + xcb_get_property_value_length(reply.get()) / 4};
}

int Display::coloursInRow(xcb_window_t window, int y)
{
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr));
    if (!geometry || geometry->width == 0 || geometry->height == 0)
        return 0;
    // A row below the window becomes its last one: y = 300 in a window 211 high reads row 210.
    y = std::min<int>(y, geometry->height - 1);
    const Reply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(m_c,
                            xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, int16_t(y),
                                          geometry->width, 1, ~0u),
                            nullptr));
    if (!image)
        return 0;
    const int length = xcb_get_image_data_length(image.get());
    const uint8_t *data = xcb_get_image_data(image.get());
    // Only one row was fetched, so its bytes divided by the width give the size of a pixel: 1600
    // bytes for 400 pixels make 4.
    const int bytesPerPixel = length / geometry->width;
    if (bytesPerPixel <= 0)
        return 0;
    std::set<uint32_t> colours;
    for (int x = 0; x < geometry->width; ++x) {
        uint32_t pixel = 0;
        // A fourth byte is left out, so that differences in padding or alpha do not make one
        // colour count as two.
        std::memcpy(&pixel, data + x * bytesPerPixel, std::min(bytesPerPixel, 3));
        colours.insert(pixel);
    }
    return int(colours.size());
}

std::optional<xcb_keycode_t> Display::keycodeOf(uint32_t keysym)
{
    const xcb_setup_t *setup = xcb_get_setup(m_c);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const Reply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
        m_c, xcb_get_keyboard_mapping(m_c, xcb_keycode_t(first), uint8_t(count)), nullptr));
    if (!map || map->keysyms_per_keycode == 0)
        return std::nullopt;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map.get());
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < map->keysyms_per_keycode; ++j)
            if (syms[i * map->keysyms_per_keycode + j] == keysym)
                return xcb_keycode_t(first + i);
    return std::nullopt;
}

bool Display::tapKey(uint32_t keysym)
{
    // A failed look-up leaves the opcode at -1, so the next call asks again.
    if (m_xtestOpcode < 0) {
        const Reply<xcb_query_extension_reply_t> ext(
            xcb_query_extension_reply(m_c, xcb_query_extension(m_c, 5, "XTEST"), nullptr));
        if (!ext || !ext->present)
            return false;
        m_xtestOpcode = ext->major_opcode;
    }
    // Keycode 0 marks an empty cache, since X keycodes start at 8.
    if (keysym != m_keysym || m_keycode == 0) {
        const auto found = keycodeOf(keysym);
        if (!found)
            return false;
        m_keysym = keysym;
        m_keycode = *found;
    }
    const xcb_keycode_t keycode = m_keycode;
    // The XTEST FakeInput request, written out by hand so that no client
    // library for the extension is needed: 36 bytes, minor opcode 2.
    for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
        uint8_t request[36] = {};
        request[1] = 2;
        request[4] = type;
        request[5] = keycode;
        // xcb_send_request uses the two entries before the one it is given for itself, so the
        // request has to sit in the third.
        iovec parts[3] = {};
        parts[2].iov_base = request;
        parts[2].iov_len = sizeof request;
        xcb_protocol_request_t protocol{};
        protocol.count = 1;
        protocol.ext = nullptr;
        // Without an extension record xcb writes this opcode into byte 0 as it stands. It fills in
        // the length field too, which is why neither is set above.
        protocol.opcode = uint8_t(m_xtestOpcode);
        protocol.isvoid = 1;
        const unsigned sequence = xcb_send_request(m_c, XCB_REQUEST_CHECKED, &parts[2], &protocol);
        // The check waits until the server has handled the request, so the press is processed
        // before the release is sent. A null result means success.
        if (auto *error = xcb_request_check(m_c, xcb_void_cookie_t{sequence})) {
            std::free(error);
            return false;
        }
    }
    return true;
}

} // namespace xprobe
