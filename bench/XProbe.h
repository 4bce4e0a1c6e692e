#pragma once

// A small client of the X server that watches other programs' windows from
// outside, so that every program is timed the same way and none of them
// needs to know it is being timed.

#include <xcb/xcb.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace xprobe {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start);

class Display
{
public:
    // Connects to $DISPLAY; exits with a message if there is none.
    Display();
    ~Display();
    Display(const Display &) = delete;
    Display &operator=(const Display &) = delete;

    xcb_connection_t *connection() const { return m_c; }
    xcb_window_t root() const { return m_root; }
    xcb_atom_t atom(const char *name);

    void select(xcb_window_t window, uint32_t mask);
    // Waits until the server has seen every request sent so far.
    void sync();
    // The next event, waiting at most the given time; nullptr if none came.
    // The caller frees it.
    xcb_generic_event_t *nextEvent(std::chrono::microseconds timeout);

    // The window's _NET_WM_NAME, or its WM_NAME when it has none.
    std::string name(xcb_window_t window);
    bool viewable(xcb_window_t window);
    xcb_window_t activeWindow();
    std::vector<xcb_window_t> managedWindows();

    // How many different colours one row of the window shows; a freshly
    // mapped window that its program has not drawn yet shows one.
    int coloursInRow(xcb_window_t window, int y);

    // Presses and releases a key through the XTEST extension, as a keyboard
    // would; returns false if the server lacks it.
    bool tapKey(uint32_t keysym);

private:
    std::optional<xcb_keycode_t> keycodeOf(uint32_t keysym);

    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = 0;
    int m_xtestOpcode = -1;
    // The key last looked up, so that timed presses make no extra request.
    uint32_t m_keysym = 0;
    xcb_keycode_t m_keycode = 0;
};

} // namespace xprobe
