#pragma once

#include "FrameDecision.h"
#include "XConnection.h"

#include <optional>

// Which window manager runs, and whether it is still the one found before.
namespace platform::x11 {

class WindowManagerIdentity
{
public:
    // The questions about the window manager that need no earlier answer;
    // the caller may send its own along before the answers are collected.
    struct Questions
    {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t named;
        xcb_get_property_cookie_t supported;
        xcb_window_t guessedCheck;
        xcb_get_property_cookie_t guessedItself;
    };

    // Watching costs two round trips of its own, which a window about to
    // be shown for the first time need not wait for: only a look at a
    // window on screen sets it up.
    enum class Keep
    {
        Not,
        IfWatched
    };

    // The questions still to ask about the window manager: none while the
    // one found last is known to run still.
    std::optional<Questions> ask(xcb_connection_t *connection, xcb_window_t root) const;
    WindowManagerInfo answer(xcb_connection_t *connection, xcb_window_t root,
                             const std::optional<Questions> &questions, Keep keep);
    WindowManagerInfo now(xcb_connection_t *connection, xcb_window_t root, Keep keep)
    {
        return answer(connection, root, ask(connection, root), keep);
    }

    // Whether anything watches the window server's events for the program:
    // without that, nothing would tell that the window manager has changed.
    void setEventsWatched(bool watched);
    // An event that may tell of the window manager's end or change.
    void note(const xcb_generic_event_t *event);

private:
    WindowManagerClues clues(xcb_connection_t *connection, const Questions &questions) const;

    WindowManagerMemory m_memory;
    bool m_eventsWatched = false;
};

} // namespace platform::x11
