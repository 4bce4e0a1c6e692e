#include "WindowManagerIdentity.h"

namespace platform::x11 {

namespace {

// Asks the window server to tell of the check window's end and of changes
// of the root window's properties; the toolkit's own interest in the root
// window's events is kept.
bool watchWindowManager(xcb_connection_t *connection, xcb_window_t root, xcb_window_t check)
{
    const auto attributes = owned(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, root), nullptr));
    if (!attributes)
        return false;
    if (!(attributes->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE)) {
        const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    }
    const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // A window manager that has just ended leaves no window to watch.
    const auto error =
        owned(xcb_request_check(connection, xcb_change_window_attributes_checked(
                                                connection, check, XCB_CW_EVENT_MASK, &structure)));
    return !error;
}

} // namespace

std::optional<WindowManagerIdentity::Questions>
WindowManagerIdentity::ask(xcb_connection_t *connection, xcb_window_t root) const
{
    if (m_memory.known())
        return std::nullopt;
    const xcb_atom_t check = atom(connection, "_NET_SUPPORTING_WM_CHECK");
    Questions questions{
        xcb_get_window_attributes(connection, root),
        askProperty(connection, root, check, XCB_ATOM_WINDOW, 1),
        askProperty(connection, root, atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096),
        m_memory.guessedCheck(),
        {}};
    if (questions.guessedCheck != XCB_WINDOW_NONE)
        questions.guessedItself =
            askProperty(connection, questions.guessedCheck, check, XCB_ATOM_WINDOW, 1);
    return questions;
}

// A window manager is whoever redirects the root window's structure
// requests; the server tells which masks any client has selected there.
// One that follows the conventions names a window on the root window that
// names itself.
WindowManagerClues WindowManagerIdentity::clues(xcb_connection_t *connection,
                                                const Questions &questions) const
{
    const auto attributes =
        owned(xcb_get_window_attributes_reply(connection, questions.attributes, nullptr));
    WindowManagerClues clues;
    clues.named = windowIn(collect(connection, questions.named));
    const auto supported = collect(connection, questions.supported);
    // A guess about a window that is gone gets an error, which is dropped.
    const auto guessedItself = questions.guessedCheck != XCB_WINDOW_NONE
                                   ? windowIn(collect(connection, questions.guessedItself))
                                   : std::nullopt;
    clues.redirects =
        attributes && (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
    if (!clues.redirects || !clues.named || *clues.named == XCB_WINDOW_NONE)
        return clues;
    clues.namedByItself =
        *clues.named == questions.guessedCheck
            ? guessedItself
            : windowIn(property(connection, *clues.named,
                                atom(connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 1));
    clues.listsExtents = listsAtom(supported, atom(connection, "_NET_FRAME_EXTENTS"));
    clues.listsFrameRequests = listsAtom(supported, atom(connection, "_NET_REQUEST_FRAME_EXTENTS"));
    return clues;
}

WindowManagerInfo WindowManagerIdentity::answer(xcb_connection_t *connection, xcb_window_t root,
                                                const std::optional<Questions> &questions,
                                                Keep keep)
{
    if (!questions)
        return *m_memory.known();
    const WindowManagerInfo manager = identify(clues(connection, *questions));
    m_memory.found(manager);
    if (keep == Keep::IfWatched && m_eventsWatched && manager.check != XCB_WINDOW_NONE &&
        watchWindowManager(connection, root, manager.check))
        m_memory.keep(manager);
    return manager;
}

void WindowManagerIdentity::setEventsWatched(bool watched)
{
    m_eventsWatched = watched;
    if (!watched)
        m_memory.forget();
}

void WindowManagerIdentity::note(const xcb_generic_event_t *event)
{
    if (!m_memory.known())
        return;
    const int type = event->response_type & 0x7f;
    if (type == XCB_DESTROY_NOTIFY) {
        m_memory.windowDestroyed(
            reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window);
    } else if (type == XCB_PROPERTY_NOTIFY) {
        const auto changed = reinterpret_cast<const xcb_property_notify_event_t *>(event)->atom;
        if (changed == atom(connection(), "_NET_SUPPORTING_WM_CHECK") ||
            changed == atom(connection(), "_NET_SUPPORTED"))
            m_memory.announcementsChanged();
    }
}

} // namespace platform::x11
