#pragma once

#include <QMargins>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>

// Which frame of a window to believe, as a function of what the window
// server has shown and told of it so far. Nothing here talks to the server:
// the code round it reads the facts and passes on the events, so that every
// order of events a window manager has been seen to send can be replayed.
namespace platform {

// A window as the window server numbers it.
using WindowId = uint32_t;
using FrameClock = std::chrono::steady_clock;

// The window manager, as the root window and its check window name it.
struct WindowManagerInfo
{
    // Some client redirects the root window's structure requests.
    bool runs = false;
    // Identifies the window manager for the frames remembered; none for
    // one that does not follow the conventions.
    WindowId check = 0;
    bool reportsFrames = false;
    bool answersFrameRequests = false;
};

// What the window server shows of the window manager.
struct WindowManagerClues
{
    bool redirects = false;
    // The check window the root window names, and the one that window
    // names in turn: a window manager that has died leaves the root's
    // property behind, pointing at a window that is gone.
    std::optional<WindowId> named;
    std::optional<WindowId> namedByItself;
    bool listsExtents = false;
    bool listsFrameRequests = false;
};

inline WindowManagerInfo identify(const WindowManagerClues &clues)
{
    WindowManagerInfo manager;
    manager.runs = clues.redirects;
    if (!manager.runs || !clues.named || *clues.named == 0 || clues.namedByItself != clues.named)
        return manager;
    manager.check = *clues.named;
    manager.reportsFrames = clues.listsExtents;
    manager.answersFrameRequests = clues.listsFrameRequests;
    return manager;
}

// The window manager as last found, while nothing has told of a change. It
// is kept only for one that follows the conventions: its check window goes
// with it, and a new one names itself on the root window.
class WindowManagerMemory
{
public:
    const std::optional<WindowManagerInfo> &known() const { return m_known; }
    // The window manager is nearly always the one found last time, so its
    // check window is asked to name itself along with the rest.
    WindowId guessedCheck() const { return m_lastCheck; }

    void found(const WindowManagerInfo &manager)
    {
        if (manager.check != 0)
            m_lastCheck = manager.check;
    }
    // Once the window server tells of the check window's end and of the
    // root window's changes, the window manager found need not be asked for
    // again until then.
    void keep(const WindowManagerInfo &manager) { m_known = manager; }
    void windowDestroyed(WindowId window)
    {
        if (m_known && window == m_known->check)
            m_known.reset();
    }
    // _NET_SUPPORTING_WM_CHECK or _NET_SUPPORTED has changed.
    void announcementsChanged() { m_known.reset(); }
    void forget() { m_known.reset(); }

private:
    std::optional<WindowManagerInfo> m_known;
    WindowId m_lastCheck = 0;
};

// What the window server shows of a top-level window and of the window
// manager, as far as it tells which frame the window has now.
struct FrameFacts
{
    bool managerRuns = false;
    // Its check window names itself, and it lists _NET_FRAME_EXTENTS.
    bool reportsFrames = false;
    // Neither maximised, full-screen nor shaded, by _NET_WM_STATE.
    bool inNormalState = true;
    bool iconic = false;
    // The window's place in the window tree could be read.
    bool treeKnown = true;
    // The window lies inside another window than the root.
    bool reparented = false;
    bool viewable = false;
    // The window has just left a state of another frame, and the window
    // manager has not announced the normal frame's extents since.
    bool extentsAwaited = false;
    std::optional<QMargins> extents;
};

enum class FrameSource
{
    // Nothing can be told now; the window manager announces a change later.
    Unknown,
    // The window has no frame.
    None,
    // The window manager's _NET_FRAME_EXTENTS.
    Extents,
    // The margins to the window the window manager has put the window in.
    FrameWindow,
};

inline FrameSource frameSource(const FrameFacts &facts)
{
    if (!facts.managerRuns)
        return FrameSource::None;
    // A minimised window is not on screen, and whether the window manager
    // has its frame ready for it yet varies; maximised, full-screen and
    // shaded windows have other frames than the normal one places are for.
    if (!facts.inNormalState || facts.iconic || !facts.treeKnown)
        return FrameSource::Unknown;
    if (facts.reportsFrames) {
        // Until the window manager has put the window into its frame, the
        // property can be one left over from an earlier window manager, or
        // from an earlier time the window was shown.
        if (!facts.reparented || facts.extentsAwaited || !facts.extents)
            return FrameSource::Unknown;
        return FrameSource::Extents;
    }
    if (facts.reparented)
        return FrameSource::FrameWindow;
    // A window manager that does not reparent draws no frame of its own.
    return facts.viewable ? FrameSource::None : FrameSource::Unknown;
}

// How a window about to be shown is to learn its frame.
struct FrameExpectation
{
    enum class Way
    {
        // Nothing is known, and the window manager cannot be asked.
        Unknown,
        // The frame last measured on any window of the program.
        Remembered,
        // The frame last measured on this window; the extents left on it
        // from its last showing are to go, so that they are not taken for
        // the new frame before the window manager has written that.
        RememberedForWindow,
        // The window manager is to be asked.
        Ask,
    };
    Way way = Way::Unknown;
    QMargins margins;
};

// The frames measured on the program's windows, and what the window manager
// has told of them since, which together decide which frame to believe.
class FrameMemory
{
public:
    using Time = FrameClock::time_point;
    // How long the extents of a window that has left a maximised or
    // full-screen state are not to be trusted, unless announced anew.
    static constexpr std::chrono::milliseconds extentsAnnouncementWait{500};

    // The window manager has written _NET_WM_STATE on the window; the
    // toolkit may take it out of its normal state until it reads that.
    // True when the normal frame's extents are now awaited, and the window
    // is to be looked at again once the wait is over.
    bool stateWritten(WindowId window, bool outOfNormalToToolkit, Time now);
    void extentsAnnounced(WindowId window) { m_extentsAwaited.erase(window); }
    // The window's _NET_WM_STATE as read on the window server.
    void stateRead(WindowId window, bool normal);

    // The frame a look at the window finds, from the facts read off the
    // window on the window server; what they say of the window manager and
    // of extents awaited is taken from the manager given and from what was
    // told before. The frame window's margins are measured only if that is
    // where the frame is to be taken from. Empty when it cannot be told.
    std::optional<QMargins>
    look(WindowId window, const WindowManagerInfo &manager, FrameFacts facts, Time now,
         const std::function<std::optional<QMargins>()> &frameWindowMargins);

    FrameExpectation expected(WindowId window, const WindowManagerInfo &manager) const;
    // The window manager's answer to a request for the frame.
    void answered(const WindowManagerInfo &manager, QMargins margins)
    {
        remember(manager, margins);
    }

private:
    struct Remembered
    {
        WindowId check = 0;
        QMargins margins;
    };

    bool awaitingExtents(WindowId window, Time now);
    QMargins remember(const WindowManagerInfo &manager, QMargins margins);
    QMargins rememberFramed(WindowId window, const WindowManagerInfo &manager, QMargins margins);

    // The frame last measured on one of the program's windows, and under
    // which window manager: every window of the program has the same kind
    // of frame.
    std::optional<Remembered> m_last;
    // The normal frame each window had when last measured on screen. A
    // window keeps its kind of frame while the window manager stays the
    // same, so when it is shown again the window manager need not be asked
    // and waited for; windows of different kinds (a dialog, a fixed size)
    // get different frames, which is why this is kept for each window.
    std::map<WindowId, Remembered> m_framed;
    // Windows that have just left a maximised or full-screen state, and
    // until when their frame extents are not to be trusted: a window
    // manager can write the normal state before the normal frame's extents
    // (openbox does), and a window put right by the old extents meanwhile
    // ends up off its place. One that never announces new extents, as the
    // frame has not changed, is believed once the time is up.
    std::map<WindowId, Time> m_extentsAwaited;
    // Windows last found out of their normal state on the window server.
    // The toolkit's own record can miss that state: a maximised window
    // given a new place while hidden counts as normal to it, and is shown
    // maximised all the same.
    std::set<WindowId> m_seenOutOfNormalState;
};

} // namespace platform
