#include "FrameExtents.h"

#include "ClientPlace.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>

namespace platform::x11 {

namespace {

// Without the conventions the frame is whatever window the window manager
// has put the window into: the margins between the two, the frame window's
// own border included.
std::optional<QMargins> frameWindowMargins(xcb_connection_t *connection, xcb_window_t id,
                                           xcb_window_t parent, xcb_window_t root)
{
    xcb_window_t frame = parent;
    while (true) {
        const auto tree =
            owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, frame), nullptr));
        if (!tree)
            return std::nullopt;
        if (tree->parent == root)
            break;
        frame = tree->parent;
    }
    const auto outer =
        owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, frame), nullptr));
    const auto client = clientRect(connection, id);
    if (!outer || !client)
        return std::nullopt;
    const int border = outer->border_width;
    const QRect frameRect(outer->x, outer->y, outer->width + 2 * border,
                          outer->height + 2 * border);
    return QMargins(client->left() - frameRect.left(), client->top() - frameRect.top(),
                    frameRect.right() - client->right(), frameRect.bottom() - client->bottom());
}

// The state that the window manager gives a window it manages, by the
// conventions every window manager keeps.
xcb_get_property_cookie_t askWmState(xcb_connection_t *connection, xcb_window_t id)
{
    const xcb_atom_t wmState = atom(connection, "WM_STATE");
    return askProperty(connection, id, wmState, wmState, 2);
}

bool isIconic(const PropertyReply &reply)
{
    constexpr uint32_t IconicState = 3;
    const auto state = words(reply);
    return !state.empty() && state[0] == IconicState;
}

// Window managers draw maximised, full-screen or shaded windows with other
// frames, or none, than the normal ones that places are given for.
xcb_get_property_cookie_t askNetWmState(xcb_connection_t *connection, xcb_window_t id)
{
    return askProperty(connection, id, atom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 64);
}

bool inNormalState(xcb_connection_t *connection, const PropertyReply &reply)
{
    const xcb_atom_t special[] = {
        atom(connection, "_NET_WM_STATE_MAXIMIZED_VERT"),
        atom(connection, "_NET_WM_STATE_MAXIMIZED_HORZ"),
        atom(connection, "_NET_WM_STATE_FULLSCREEN"),
        atom(connection, "_NET_WM_STATE_SHADED"),
    };
    return std::ranges::none_of(words(reply), [&](xcb_atom_t state) {
        return std::find(std::begin(special), std::end(special), state) != std::end(special);
    });
}

bool requestFrame(xcb_connection_t *connection, xcb_window_t id, const WindowManagerInfo &manager)
{
    if (!manager.answersFrameRequests)
        return false;
    // An answer left on the window by an earlier window manager would be
    // taken for this one's.
    xcb_delete_property(connection, id, atom(connection, "_NET_FRAME_EXTENTS"));
    tellWindowManager(connection, id, atom(connection, "_NET_REQUEST_FRAME_EXTENTS"));
    return true;
}

std::optional<QMargins> askForFrame(xcb_connection_t *connection, xcb_window_t id,
                                    const WindowManagerInfo &manager)
{
    if (!requestFrame(connection, id, manager))
        return std::nullopt;
    // A window manager that answers does so within a millisecond or two.
    // Some list the request and never answer; the frame is then measured
    // once the window is on screen, so waiting longer gains nothing.
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(5);
    do {
        if (const auto answered = frameExtents(connection, id))
            return answered;
        std::this_thread::sleep_for(microseconds(250));
    } while (steady_clock::now() < deadline);
    return std::nullopt;
}

} // namespace

std::optional<QMargins> FrameExtents::current(xcb_connection_t *connection, xcb_window_t id)
{
    const xcb_window_t root = rootOf(connection);
    // Everything that may be needed is asked at once; most answers are
    // thrown away when no window manager runs, which is rare.
    const auto questions = m_manager.ask(connection, root);
    const auto netWmState = askNetWmState(connection, id);
    const auto wmState = askWmState(connection, id);
    const auto treeCookie = xcb_query_tree(connection, id);
    const auto extentsCookie = askFrameExtents(connection, id);
    const auto attributesCookie = xcb_get_window_attributes(connection, id);
    const WindowManagerInfo manager =
        m_manager.answer(connection, root, questions, WindowManagerIdentity::Keep::IfWatched);
    const auto stateReply = collect(connection, netWmState);
    const auto wmStateReply = collect(connection, wmState);
    const auto tree = owned(xcb_query_tree_reply(connection, treeCookie, nullptr));
    const auto extentsReply = collect(connection, extentsCookie);
    const auto attributes =
        owned(xcb_get_window_attributes_reply(connection, attributesCookie, nullptr));
    FrameFacts facts;
    facts.inNormalState = inNormalState(connection, stateReply);
    facts.iconic = isIconic(wmStateReply);
    facts.treeKnown = bool(tree);
    facts.reparented = tree && tree->parent != root;
    facts.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    facts.extents = frameExtentsIn(extentsReply);
    return m_memory.look(id, manager, facts, FrameClock::now(),
                         [&] { return frameWindowMargins(connection, id, tree->parent, root); });
}

std::optional<QMargins> FrameExtents::expected(xcb_connection_t *connection, xcb_window_t id)
{
    const WindowManagerInfo manager =
        m_manager.now(connection, rootOf(connection), WindowManagerIdentity::Keep::Not);
    const FrameExpectation expectation = m_memory.expected(id, manager);
    switch (expectation.way) {
    case FrameExpectation::Way::Unknown:
        return std::nullopt;
    case FrameExpectation::Way::Remembered:
        return expectation.margins;
    case FrameExpectation::Way::RememberedForWindow:
        xcb_delete_property(connection, id, atom(connection, "_NET_FRAME_EXTENTS"));
        return expectation.margins;
    case FrameExpectation::Way::Ask:
        break;
    }
    const auto answer = askForFrame(connection, id, manager);
    if (answer)
        m_memory.answered(manager, *answer);
    return answer;
}

bool FrameExtents::framedOutOfNormalState(xcb_connection_t *connection, xcb_window_t id)
{
    // Before the window manager has put the window into its frame, the state
    // is the one the toolkit asked for.
    const auto treeCookie = xcb_query_tree(connection, id);
    const auto stateReply = collect(connection, askNetWmState(connection, id));
    const auto tree = owned(xcb_query_tree_reply(connection, treeCookie, nullptr));
    if (!tree || tree->parent == tree->root)
        return false;
    const bool normal = inNormalState(connection, stateReply);
    m_memory.stateRead(id, normal);
    return !normal;
}

} // namespace platform::x11
