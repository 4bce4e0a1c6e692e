#pragma once

#include "FrameDecision.h"

#include <QRect>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

// Which place of a window the program has put right counts as the window's:
// the one asked for or the one the window server shows, as a function of
// what the window manager has done with the request so far.
namespace platform {

// A window the program has asked to move or resize, while the window
// manager had it: the client rectangle asked for, and where the window was
// when asked, if known.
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

// Windows put right by the program whose window manager has not yet carried
// that request out, with the client rectangle asked for, where the window
// was then, and until when the answer is waited for. A window manager that
// refuses the request, or answers it in a way not recognised here, must not
// keep the window's place on screen unbelieved for long; one that has not
// touched the window at all has not answered. A window manager that takes
// the window over in the meantime has never seen the request.
//
// Windows being placed to be shown are kept here too, without being
// awaited: a window manager that stalls takes their requests as well, and
// the window then shows where it was before. The place asked for is the
// toolkit's record when another window manager takes the window over: until
// the window manager tells of another place, the toolkit keeps the one it
// asked for.
//
// Where a window is on the window server now is asked only when needed,
// through the function passed.
class PlacementRequests
{
public:
    using Time = FrameClock::time_point;
    using Where = std::function<std::optional<QRect>()>;
    static constexpr std::chrono::milliseconds answerWait{1000};

    // Called whenever a window's request is forgotten.
    explicit PlacementRequests(std::function<void(WindowId)> forgotten = {})
        : m_forgotten(std::move(forgotten))
    {}

    // The window is about to be placed anew. Returns the place of a
    // correction that no window manager carried out, to be asked for once
    // more first: it leaves the toolkit's record of the window's place
    // another than the window server's, and the toolkit sends no request
    // for the place it has on record.
    std::optional<QRect> placing(WindowId window, const Where &now);
    // The request has gone to the window manager already, which handles it
    // only once it has read it: the window server still shows the window
    // where it was.
    void asked(WindowId window, const QRect &client, const std::optional<QRect> &before, Time now);
    // Whether the window manager has not yet answered the request.
    bool awaited(WindowId window, const Where &now, Time time);

    // The window manager tells of the place it gives a window with a real
    // ConfigureNotify when it resizes it, its place counted within the
    // frame, or else with a synthetic one counted on the screen.
    void configured(WindowId window, const QRect &told, bool synthetic, const Where &now);
    // A window manager has put the window into its frame or out of it, or
    // written its state on it; the toolkit has it at this place.
    void takenOver(WindowId window, const QRect &toolkitPlace);
    // The frame of a window taken over has been looked at and put right.
    // Returns the place to ask the new window manager for once more, when
    // the one before did nothing with the request.
    std::optional<QRect> afterTakeOver(WindowId window, const Where &before, const Where &now,
                                       Time time);

private:
    struct Request
    {
        PlaceAsked place;
        Time until;
        bool takenOver = false;
        bool placing = false;
        // Where the window was is read only once needed.
        bool beforeToRead = false;
    };
    using Requests = std::map<WindowId, Request>;

    void forget(Requests::iterator request);
    void keep(WindowId window, Request request);

    Requests m_requests;
    std::function<void(WindowId)> m_forgotten;
};

} // namespace platform
