#pragma once

#include <QMargins>
#include <QRect>

#include <optional>

namespace platform {

// What the window server shows of a top-level window and of the window
// manager, as far as it tells which frame the window has now.
struct FrameFacts
{
    // Some client redirects the root window's structure requests.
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

// A window the program has asked to move or resize, while the window
// manager had it: the client rectangle asked for, where the window was when
// asked, and where it is now, if known.
struct PlaceAsked
{
    QRect asked;
    std::optional<QRect> before;
};

// Whether a window manager has done nothing with the request: the window is
// still where it was when the program asked, and that was not the place
// asked for. A window manager that takes the screen over slowly takes
// requests from the program and carries none of them out, and the next one
// never learns of them.
inline bool unheeded(const PlaceAsked &place, const std::optional<QRect> &now)
{
    return place.before && now && *now == *place.before && *place.before != place.asked;
}

// Whether the place asked for still counts as the window's, rather than the
// one the window server shows: until the window manager has carried the
// request out, and, once the wait for it is over, for as long as nothing
// has moved the window at all. Whatever moved it otherwise (the window
// manager's own rules, the user) has the last word.
inline bool askedPlaceHolds(const PlaceAsked &place, const std::optional<QRect> &now, bool waitOver)
{
    if (now && *now == place.asked)
        return false;
    return !waitOver || !now || unheeded(place, now);
}

} // namespace platform
