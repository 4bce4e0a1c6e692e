#include "WindowManager.h"

#include "FrameDecision.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace platform {

namespace {

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t *x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1StringView("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// A name's atom never changes while the connection lasts, and the process
// has one; each look-up would otherwise cost a round trip to the server on
// every change of window.
xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    static std::map<std::string, xcb_atom_t, std::less<>> known;
    if (const auto found = known.find(std::string_view(name)); found != known.end())
        return found->second;
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    if (!reply)
        return XCB_ATOM_NONE;
    known.emplace(name, reply->atom);
    return reply->atom;
}

// Questions to the server are sent first and their answers collected
// afterwards, so that questions that do not depend on each other's answers
// cost one round trip together instead of one each.
Reply<xcb_get_property_reply_t> collect(xcb_connection_t *connection,
                                        xcb_get_property_cookie_t cookie)
{
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(connection, cookie, nullptr));
}

Reply<xcb_get_property_reply_t> getProperty(xcb_connection_t *connection, xcb_window_t window,
                                            xcb_atom_t property, xcb_atom_t type, uint32_t length)
{
    return collect(connection, xcb_get_property(connection, 0, window, property, type, 0, length));
}

xcb_get_property_cookie_t askExtents(xcb_connection_t *connection, xcb_window_t window)
{
    return xcb_get_property(connection, 0, window, internAtom(connection, "_NET_FRAME_EXTENTS"),
                            XCB_ATOM_CARDINAL, 0, 4);
}

std::optional<QMargins> extentsIn(const Reply<xcb_get_property_reply_t> &reply)
{
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    // The property lists left, right, top, bottom.
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

std::optional<QMargins> readExtents(xcb_connection_t *connection, xcb_window_t window)
{
    return extentsIn(collect(connection, askExtents(connection, window)));
}

bool lists(const Reply<xcb_get_property_reply_t> &reply, xcb_atom_t feature)
{
    if (!reply || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(atoms, atoms + count, feature) != atoms + count;
}

// The root window of the screen the program's windows are on: the one the
// display's name chooses, as the toolkit connected to it. On a server of
// several screens the window manager of another screen than the first one
// is found only on that screen's root window.
xcb_window_t rootOf(xcb_connection_t *connection)
{
    static const int chosen = [] {
        int screen = 0;
        char *host = nullptr;
        int display = 0;
        if (!xcb_parse_display(nullptr, &host, &display, &screen))
            screen = 0;
        std::free(host);
        return screen;
    }();
    auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < chosen && roots.rem > 1; ++i)
        xcb_screen_next(&roots);
    return roots.data->root;
}

std::optional<xcb_window_t> windowIn(const Reply<xcb_get_property_reply_t> &reply)
{
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4)
        return std::nullopt;
    return *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
}

struct WindowManagerState
{
    bool runs = false;
    // Identifies the window manager for the frames remembered below.
    xcb_window_t check = XCB_WINDOW_NONE;
    bool reportsFrames = false;
    bool answersFrameRequests = false;
};

// The questions about the window manager that need no earlier answer; the
// caller may send its own along before the answers are collected.
struct WindowManagerQuestions
{
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_property_cookie_t named;
    xcb_get_property_cookie_t supported;
    // The window manager is nearly always the one found last time, so its
    // check window is asked to name itself along with the rest.
    xcb_window_t guessedCheck;
    xcb_get_property_cookie_t guessedItself;
};

// The check window of the window manager last found following the
// conventions.
xcb_window_t lastCheckWindow = XCB_WINDOW_NONE;

WindowManagerQuestions askWindowManager(xcb_connection_t *connection, xcb_window_t root)
{
    const xcb_atom_t check = internAtom(connection, "_NET_SUPPORTING_WM_CHECK");
    WindowManagerQuestions questions{
        xcb_get_window_attributes(connection, root),
        xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1),
        xcb_get_property(connection, 0, root, internAtom(connection, "_NET_SUPPORTED"),
                         XCB_ATOM_ATOM, 0, 4096),
        lastCheckWindow,
        {}};
    if (questions.guessedCheck != XCB_WINDOW_NONE)
        questions.guessedItself =
            xcb_get_property(connection, 0, questions.guessedCheck, check, XCB_ATOM_WINDOW, 0, 1);
    return questions;
}

// A window manager is whoever redirects the root window's structure
// requests; the server tells which masks any client has selected there.
// One that follows the conventions names a window on the root window that
// names itself; a window manager that has died leaves the root's property
// behind, pointing at a window that is gone.
WindowManagerState windowManagerState(xcb_connection_t *connection,
                                      const WindowManagerQuestions &questions)
{
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, questions.attributes, nullptr));
    const auto named = windowIn(collect(connection, questions.named));
    const auto supported = collect(connection, questions.supported);
    // A guess about a window that is gone gets an error, which is dropped.
    const auto guessedItself = questions.guessedCheck != XCB_WINDOW_NONE
                                   ? windowIn(collect(connection, questions.guessedItself))
                                   : std::nullopt;
    WindowManagerState state;
    state.runs = attributes && (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
    if (!state.runs || !named || *named == XCB_WINDOW_NONE)
        return state;
    const auto itself =
        *named == questions.guessedCheck
            ? guessedItself
            : windowIn(getProperty(connection, *named,
                                   internAtom(connection, "_NET_SUPPORTING_WM_CHECK"),
                                   XCB_ATOM_WINDOW, 1));
    if (!itself || *itself != *named)
        return state;
    lastCheckWindow = *named;
    state.check = *named;
    state.reportsFrames = lists(supported, internAtom(connection, "_NET_FRAME_EXTENTS"));
    state.answersFrameRequests =
        lists(supported, internAtom(connection, "_NET_REQUEST_FRAME_EXTENTS"));
    return state;
}

// Whether anything watches the window server's events for the program:
// without that, nothing would tell that the window manager has changed.
bool eventsWatched = false;

// The window manager as last asked, while nothing has told of a change. It
// is kept only for one that follows the conventions: its check window goes
// with it, and a new one names itself on the root window.
std::optional<WindowManagerState> knownWindowManager;

// Asks the window server to tell of the check window's end and of changes
// of the root window's properties; the toolkit's own interest in the root
// window's events is kept.
bool watchWindowManager(xcb_connection_t *connection, xcb_window_t root, xcb_window_t check)
{
    const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, root), nullptr));
    if (!attributes)
        return false;
    if (!(attributes->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE)) {
        const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    }
    const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // A window manager that has just ended leaves no window to watch.
    const Reply<xcb_generic_error_t> error(xcb_request_check(
        connection,
        xcb_change_window_attributes_checked(connection, check, XCB_CW_EVENT_MASK, &structure)));
    return !error;
}

// Watching costs two round trips of its own, which a window about to be
// shown for the first time need not wait for: only a look at a window on
// screen sets it up.
enum class Keep
{
    Not,
    IfWatched
};

WindowManagerState windowManagerNow(xcb_connection_t *connection, xcb_window_t root,
                                    const std::optional<WindowManagerQuestions> &questions,
                                    Keep keep)
{
    if (!questions)
        return *knownWindowManager;
    const WindowManagerState state = windowManagerState(connection, *questions);
    if (keep == Keep::IfWatched && eventsWatched && state.check != XCB_WINDOW_NONE &&
        watchWindowManager(connection, root, state.check))
        knownWindowManager = state;
    return state;
}

// The questions still to ask about the window manager, if any.
std::optional<WindowManagerQuestions> windowManagerQuestions(xcb_connection_t *connection,
                                                             xcb_window_t root)
{
    if (knownWindowManager)
        return std::nullopt;
    return askWindowManager(connection, root);
}

// The frame last measured on one of the program's windows, and under which
// window manager: every window of the program has the same kind of frame.
struct RememberedFrame
{
    xcb_window_t check = XCB_WINDOW_NONE;
    QMargins margins;
};
std::optional<RememberedFrame> remembered;

QMargins remember(const WindowManagerState &state, QMargins margins)
{
    remembered = RememberedFrame{state.check, margins};
    return margins;
}

// The normal frame each window had when last measured on screen. A window
// keeps its kind of frame while the window manager stays the same, so
// when it is shown again the window manager need not be asked and waited
// for; windows of different kinds (a dialog, a fixed size) get different
// frames, which is why this is kept for each window.
std::map<xcb_window_t, RememberedFrame> framedWindows;

QMargins rememberFramed(xcb_window_t id, const WindowManagerState &state, QMargins margins)
{
    // A window manager may give a window no frame for a moment while it
    // takes it over or lets it go; asking again costs only time.
    if (!margins.isNull())
        framedWindows[id] = RememberedFrame{state.check, margins};
    return remember(state, margins);
}

Reply<xcb_get_geometry_reply_t> geometryOf(xcb_connection_t *connection, xcb_window_t window)
{
    return Reply<xcb_get_geometry_reply_t>(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
}

struct ClientRectQuestion
{
    xcb_window_t id;
    xcb_window_t guessedRoot;
    xcb_translate_coordinates_cookie_t guessedOrigin;
    xcb_get_geometry_cookie_t geometry;
};

// The window is nearly always on the first screen, so its origin there is
// asked for along with its size, and asked again only if not.
ClientRectQuestion askClientRect(xcb_connection_t *connection, xcb_window_t id)
{
    const xcb_window_t guess = rootOf(connection);
    return {id, guess, xcb_translate_coordinates(connection, id, guess, 0, 0),
            xcb_get_geometry(connection, id)};
}

std::optional<QRect> clientRectIn(xcb_connection_t *connection, const ClientRectQuestion &question)
{
    Reply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(connection, question.guessedOrigin, nullptr));
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, question.geometry, nullptr));
    if (!geometry)
        return std::nullopt;
    if (geometry->root != question.guessedRoot)
        origin.reset(xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, question.id, geometry->root, 0, 0),
            nullptr));
    if (!origin)
        return std::nullopt;
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

std::optional<QRect> clientRect(xcb_connection_t *connection, xcb_window_t id)
{
    return clientRectIn(connection, askClientRect(connection, id));
}

// Without the conventions the frame is whatever window the window manager
// has put the window into: the margins between the two, the frame window's
// own border included.
std::optional<QMargins> frameWindowMargins(xcb_connection_t *connection, xcb_window_t id,
                                           xcb_window_t parent, xcb_window_t root)
{
    xcb_window_t frame = parent;
    while (true) {
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, frame), nullptr));
        if (!tree)
            return std::nullopt;
        if (tree->parent == root)
            break;
        frame = tree->parent;
    }
    const auto outer = geometryOf(connection, frame);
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
    const xcb_atom_t wmState = internAtom(connection, "WM_STATE");
    return xcb_get_property(connection, 0, id, wmState, wmState, 0, 2);
}

bool isIconic(const Reply<xcb_get_property_reply_t> &reply)
{
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return false;
    constexpr uint32_t IconicState = 3;
    return *static_cast<const uint32_t *>(xcb_get_property_value(reply.get())) == IconicState;
}

// Window managers draw maximised, full-screen or shaded windows with other
// frames, or none, than the normal ones that places are given for.
xcb_get_property_cookie_t askNetWmState(xcb_connection_t *connection, xcb_window_t id)
{
    return xcb_get_property(connection, 0, id, internAtom(connection, "_NET_WM_STATE"),
                            XCB_ATOM_ATOM, 0, 64);
}

bool inNormalState(xcb_connection_t *connection, const Reply<xcb_get_property_reply_t> &reply)
{
    if (!reply || reply->format != 32)
        return true;
    const xcb_atom_t special[] = {
        internAtom(connection, "_NET_WM_STATE_MAXIMIZED_VERT"),
        internAtom(connection, "_NET_WM_STATE_MAXIMIZED_HORZ"),
        internAtom(connection, "_NET_WM_STATE_FULLSCREEN"),
        internAtom(connection, "_NET_WM_STATE_SHADED"),
    };
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::none_of(atoms, atoms + count, [&](xcb_atom_t atom) {
        return std::find(std::begin(special), std::end(special), atom) != std::end(special);
    });
}

// Windows that have just left a maximised or full-screen state, and until
// when their frame extents are not to be trusted: a window manager can write
// the normal state before the normal frame's extents (openbox does), and a
// window put right by the old extents meanwhile ends up off its place. One
// that never announces new extents, as the frame has not changed, is
// believed once the time is up.
std::map<xcb_window_t, std::chrono::steady_clock::time_point> extentsAwaited;
constexpr std::chrono::milliseconds extentsAnnouncementWait(500);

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
// asked for. Where the window was is asked when it is placed and read only
// if needed.
struct AskedPlace
{
    PlaceAsked place;
    std::optional<ClientRectQuestion> beforeAsked;
    std::chrono::steady_clock::time_point until;
    bool takenOver = false;
    bool placing = false;
};
std::map<xcb_window_t, AskedPlace> placesAsked;
constexpr std::chrono::milliseconds askedPlaceWait(1000);

void dropAnswer(xcb_connection_t *connection, std::optional<ClientRectQuestion> &question)
{
    if (!question)
        return;
    xcb_discard_reply(connection, question->guessedOrigin.sequence);
    xcb_discard_reply(connection, question->geometry.sequence);
    question.reset();
}

void forgetAsked(xcb_connection_t *connection, std::map<xcb_window_t, AskedPlace>::iterator asked)
{
    dropAnswer(connection, asked->second.beforeAsked);
    placesAsked.erase(asked);
}

void askPlace(xcb_connection_t *connection, xcb_window_t id, const QRect &client)
{
    const uint32_t values[] = {uint32_t(client.x()), uint32_t(client.y()), uint32_t(client.width()),
                               uint32_t(client.height())};
    xcb_configure_window(connection, id,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(connection);
}

void rememberAsked(xcb_connection_t *connection, xcb_window_t id, AskedPlace asked)
{
    if (const auto old = placesAsked.find(id); old != placesAsked.end())
        forgetAsked(connection, old);
    placesAsked.emplace(id, std::move(asked));
}

// Windows last found out of their normal state on the window server. The
// toolkit's own record can miss that state: a maximised window given a new
// place while hidden counts as normal to it, and is shown maximised all the
// same.
std::set<xcb_window_t> seenOutOfNormalState;

bool inNormalStateNoted(xcb_connection_t *connection, xcb_window_t id,
                        const Reply<xcb_get_property_reply_t> &reply)
{
    const bool normal = inNormalState(connection, reply);
    if (normal)
        seenOutOfNormalState.erase(id);
    else
        seenOutOfNormalState.insert(id);
    return normal;
}

bool awaitingExtents(xcb_window_t id)
{
    const auto found = extentsAwaited.find(id);
    if (found == extentsAwaited.end())
        return false;
    if (std::chrono::steady_clock::now() < found->second)
        return true;
    extentsAwaited.erase(found);
    return false;
}

std::optional<QMargins> x11CurrentFrame(xcb_connection_t *connection, xcb_window_t id)
{
    const xcb_window_t root = rootOf(connection);
    // Everything that may be needed is asked at once; most answers are
    // thrown away when no window manager runs, which is rare.
    const auto questions = windowManagerQuestions(connection, root);
    const auto netWmState = askNetWmState(connection, id);
    const auto wmState = askWmState(connection, id);
    const auto treeCookie = xcb_query_tree(connection, id);
    const auto extentsCookie = askExtents(connection, id);
    const auto attributesCookie = xcb_get_window_attributes(connection, id);
    const WindowManagerState state = windowManagerNow(connection, root, questions, Keep::IfWatched);
    const auto stateReply = collect(connection, netWmState);
    const auto wmStateReply = collect(connection, wmState);
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, treeCookie, nullptr));
    const auto extentsReply = collect(connection, extentsCookie);
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, attributesCookie, nullptr));
    FrameFacts facts;
    facts.managerRuns = state.runs;
    facts.reportsFrames = state.reportsFrames;
    facts.inNormalState = !state.runs || inNormalStateNoted(connection, id, stateReply);
    facts.iconic = isIconic(wmStateReply);
    facts.treeKnown = bool(tree);
    facts.reparented = tree && tree->parent != root;
    facts.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    facts.extentsAwaited = awaitingExtents(id);
    facts.extents = extentsIn(extentsReply);
    switch (frameSource(facts)) {
    case FrameSource::Unknown:
        return std::nullopt;
    case FrameSource::Extents:
        return rememberFramed(id, state, *facts.extents);
    case FrameSource::FrameWindow: {
        const auto margins = frameWindowMargins(connection, id, tree->parent, root);
        return margins ? std::optional(remember(state, *margins)) : std::nullopt;
    }
    case FrameSource::None:
        break;
    }
    return state.runs ? remember(state, QMargins()) : QMargins();
}

bool requestFrame(xcb_connection_t *connection, xcb_window_t id, xcb_window_t root,
                  const WindowManagerState &state)
{
    const xcb_atom_t extents = internAtom(connection, "_NET_FRAME_EXTENTS");
    const xcb_atom_t request = internAtom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    if (!state.answersFrameRequests)
        return false;
    // An answer left on the window by an earlier window manager would be
    // taken for this one's.
    xcb_delete_property(connection, id, extents);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
    return true;
}

std::optional<QMargins> askForFrame(xcb_connection_t *connection, xcb_window_t id,
                                    xcb_window_t root, const WindowManagerState &state)
{
    if (!requestFrame(connection, id, root, state))
        return std::nullopt;
    // A window manager that answers does so within a millisecond or two.
    // Some list the request and never answer; the frame is then measured
    // once the window is on screen, so waiting longer gains nothing.
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(5);
    do {
        if (const auto answered = readExtents(connection, id))
            return answered;
        std::this_thread::sleep_for(microseconds(250));
    } while (steady_clock::now() < deadline);
    return std::nullopt;
}

qreal pixelRatio(QWidget &window)
{
    return window.windowHandle() ? window.windowHandle()->devicePixelRatio()
                                 : window.devicePixelRatioF();
}

// The toolkit's record of the window's place, in device pixels.
QRect deviceGeometry(QWidget &window)
{
    const qreal ratio = pixelRatio(window);
    const QRect logical = window.geometry();
    return QRect(QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio)),
                 QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
}

QMargins toDevice(const QMargins &margins, qreal ratio)
{
    return QMargins(qRound(margins.left() * ratio), qRound(margins.top() * ratio),
                    qRound(margins.right() * ratio), qRound(margins.bottom() * ratio));
}

class FrameWatcher : public QAbstractNativeEventFilter
{
public:
    FrameWatcher(xcb_connection_t *connection, std::function<void(QWidget &)> changed)
        : m_connection(connection), m_frameExtents(internAtom(connection, "_NET_FRAME_EXTENTS")),
          m_state(internAtom(connection, "_NET_WM_STATE")),
          m_wmState(internAtom(connection, "WM_STATE")),
          m_supportingCheck(internAtom(connection, "_NET_SUPPORTING_WM_CHECK")),
          m_supported(internAtom(connection, "_NET_SUPPORTED")), m_changed(std::move(changed))
    {}

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<xcb_generic_event_t *>(message);
        noteWindowManagerChange(event);
        noteConfigured(event);
        const xcb_window_t window = windowConcerned(event);
        QWidget *widget = window ? QWidget::find(WId(window)) : nullptr;
        if (!widget || !widget->isWindow())
            return false;
        noteAnnouncements(event, *widget);
        noteTakeOver(event, window, *widget);
        // The toolkit handles the event itself first; the frame is looked at
        // afterwards, with the toolkit's record up to date. A window manager
        // sends several such events at once when it takes a window over;
        // one look after them all finds what each would have found last.
        // Looking a moment later keeps the looks out of the way of the
        // window manager's own work of showing the window.
        if (m_checkPending.insert(window).second)
            QTimer::singleShot(frameCheckDelay, qApp,
                               [this, window, target = QPointer<QWidget>(widget)] {
                                   m_checkPending.erase(window);
                                   if (target)
                                       m_changed(*target);
                                   if (target)
                                       askAgainIfUnheeded(window);
                               });
        return false;
    }

private:
    static constexpr std::chrono::milliseconds frameCheckDelay{10};

    void noteWindowManagerChange(const xcb_generic_event_t *event) const
    {
        if (!knownWindowManager)
            return;
        const int type = event->response_type & 0x7f;
        if (type == XCB_DESTROY_NOTIFY) {
            const auto *destroyed = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
            if (destroyed->window == knownWindowManager->check)
                knownWindowManager.reset();
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            if (notify->atom == m_supportingCheck || notify->atom == m_supported)
                knownWindowManager.reset();
        }
    }

    // The window manager tells of the place it gives a window with a real
    // ConfigureNotify when it resizes the window, its place counted within
    // the frame, or else with a synthetic one counted on the screen. Its
    // answer to the program's request is the one that shows the rectangle
    // asked for; others before it are from its own work on the window.
    void noteConfigured(const xcb_generic_event_t *event) const
    {
        if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY || placesAsked.empty())
            return;
        const auto *notify = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
        const auto asked = placesAsked.find(notify->window);
        if (asked == placesAsked.end() || asked->second.placing || notify->event != notify->window)
            return;
        const QRect told(notify->x, notify->y, notify->width, notify->height);
        const QRect &client = asked->second.place.asked;
        if (told.size() != client.size())
            return;
        const bool synthetic = event->response_type & 0x80;
        if (synthetic ? told == client : clientRect(m_connection, notify->window) == client)
            forgetAsked(m_connection, asked);
    }

    // A window manager takes a window over, or lets it go, by putting it
    // into a frame of its own or out of it; one that does not reparent
    // writes its state on the window all the same.
    void noteTakeOver(const xcb_generic_event_t *event, xcb_window_t window, QWidget &widget) const
    {
        const int type = event->response_type & 0x7f;
        const bool takenOver =
            type == XCB_REPARENT_NOTIFY ||
            (type == XCB_PROPERTY_NOTIFY &&
             reinterpret_cast<const xcb_property_notify_event_t *>(event)->atom == m_wmState);
        if (!takenOver)
            return;
        const auto asked = placesAsked.find(window);
        if (asked == placesAsked.end())
            return;
        asked->second.takenOver = true;
        if (asked->second.placing && asked->second.place.asked.isNull())
            asked->second.place.asked = deviceGeometry(widget);
    }

    // A request that the window manager before did nothing with is lost with
    // it: the one that takes the window over finds it where it was, and may
    // find the same frame as the program last measured, so that nothing
    // else would put the window right. It is sent once more, to the new
    // window manager, after the frame's own correction, if that made none.
    void askAgainIfUnheeded(xcb_window_t window) const
    {
        const auto asked = placesAsked.find(window);
        if (asked == placesAsked.end() || !std::exchange(asked->second.takenOver, false))
            return;
        if (auto &question = asked->second.beforeAsked) {
            asked->second.place.before = clientRectIn(m_connection, *question);
            question.reset();
        }
        if (!unheeded(asked->second.place, clientRect(m_connection, window)))
            return;
        askPlace(m_connection, window, asked->second.place.asked);
        asked->second.until = std::chrono::steady_clock::now() + askedPlaceWait;
    }

    // A window taken as maximised or full-screen until this event may be
    // leaving that state now; there is no need to ask the window server
    // which, and the toolkit reads the new state only after this filter.
    void noteAnnouncements(const xcb_generic_event_t *event, QWidget &widget)
    {
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return;
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        const bool wasOutOfNormalState =
            (widget.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) ||
            seenOutOfNormalState.count(notify->window);
        if (notify->atom == m_frameExtents) {
            extentsAwaited.erase(notify->window);
        } else if (notify->atom == m_state && wasOutOfNormalState) {
            extentsAwaited[notify->window] =
                std::chrono::steady_clock::now() + extentsAnnouncementWait;
            QTimer::singleShot(extentsAnnouncementWait + std::chrono::milliseconds(1), &widget,
                               [this, &widget] { m_changed(widget); });
        }
    }

    xcb_window_t windowConcerned(const xcb_generic_event_t *event) const
    {
        switch (event->response_type & 0x7f) {
        case XCB_MAP_NOTIFY:
            return reinterpret_cast<const xcb_map_notify_event_t *>(event)->window;
        case XCB_REPARENT_NOTIFY:
            return reinterpret_cast<const xcb_reparent_notify_event_t *>(event)->window;
        case XCB_PROPERTY_NOTIFY: {
            const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            // A window back from maximised or minimised has its normal frame
            // again, which may never have been measured.
            const bool concerns = notify->atom == m_frameExtents || notify->atom == m_state ||
                                  notify->atom == m_wmState;
            return concerns ? notify->window : xcb_window_t(XCB_WINDOW_NONE);
        }
        default:
            return XCB_WINDOW_NONE;
        }
    }

    xcb_connection_t *m_connection;
    xcb_atom_t m_frameExtents;
    xcb_atom_t m_state;
    xcb_atom_t m_wmState;
    xcb_atom_t m_supportingCheck;
    xcb_atom_t m_supported;
    std::function<void(QWidget &)> m_changed;
    std::set<xcb_window_t> m_checkPending;
};

} // namespace

std::optional<QMargins> currentFrame(QWidget &window)
{
    if (xcb_connection_t *connection = x11Connection())
        return x11CurrentFrame(connection, xcb_window_t(window.winId()));
    if (!window.windowHandle())
        return std::nullopt;
    return toDevice(window.windowHandle()->frameMargins(), pixelRatio(window));
}

std::optional<QMargins> expectedFrame(QWidget &window)
{
    xcb_connection_t *connection = x11Connection();
    const auto id = xcb_window_t(window.winId());
    if (!connection)
        return currentFrame(window);
    const xcb_window_t root = rootOf(connection);
    const WindowManagerState state =
        windowManagerNow(connection, root, windowManagerQuestions(connection, root), Keep::Not);
    if (!state.runs)
        if (remembered && remembered->check == state.check)
            return remembered->margins;
    if (!state.reportsFrames)
        return std::nullopt;
    if (const auto framed = framedWindows.find(id);
        framed != framedWindows.end() && framed->second.check == state.check) {
        // Asking the window manager would only make it work out the same
        // frame again, on the way of every change of window. The extents
        // left on the window from its last showing go, so that they are
        // not taken for the new frame before the window manager has
        // written that.
        xcb_delete_property(connection, id, internAtom(connection, "_NET_FRAME_EXTENTS"));
        return framed->second.margins;
    }
    const auto answer = askForFrame(connection, id, root, state);
    return answer ? std::optional(remember(state, *answer)) : std::nullopt;
}

std::optional<QRect> clientOnScreen(QWidget &window)
{
    if (xcb_connection_t *connection = x11Connection();
        connection && window.testAttribute(Qt::WA_WState_Created))
        return clientRect(connection, xcb_window_t(window.winId()));
    return deviceGeometry(window);
}

std::function<std::optional<QRect>()> askClientOnScreen(QWidget &window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window.testAttribute(Qt::WA_WState_Created)) {
        const auto now = clientOnScreen(window);
        return [now] { return now; };
    }
    const ClientRectQuestion question = askClientRect(connection, xcb_window_t(window.winId()));
    return [connection, question] { return clientRectIn(connection, question); };
}

void expectConfigured(QWidget &window, const std::optional<QRect> &client)
{
    if (!x11Connection() || !window.testAttribute(Qt::WA_WState_Created))
        return;
    const auto id = xcb_window_t(window.winId());
    xcb_connection_t *connection = x11Connection();
    if (!client) {
        // A correction that no window manager carried out leaves the
        // toolkit's record of the window's place another than the window
        // server's, and the toolkit sends no request for the place it has
        // on record: the window would be shown where it was before the
        // correction. It is asked for once more before the window is placed.
        if (const auto held = placesAsked.find(id);
            held != placesAsked.end() && !held->second.placing &&
            unheeded(held->second.place, clientRect(connection, id)))
            askPlace(connection, id, held->second.place.asked);
        AskedPlace placing;
        placing.beforeAsked = askClientRect(connection, id);
        placing.placing = true;
        rememberAsked(connection, id, std::move(placing));
        return;
    }
    // The request has gone to the window manager already, which handles it
    // only once it has read it: the window server still shows the window
    // where it was.
    rememberAsked(connection, id,
                  {PlaceAsked{*client, clientRect(connection, id)}, std::nullopt,
                   std::chrono::steady_clock::now() + askedPlaceWait});
}

bool configureAwaited(QWidget &window)
{
    if (!x11Connection() || !window.testAttribute(Qt::WA_WState_Created))
        return false;
    const auto id = xcb_window_t(window.winId());
    const auto asked = placesAsked.find(id);
    if (asked == placesAsked.end() || asked->second.placing)
        return false;
    if (std::chrono::steady_clock::now() < asked->second.until)
        return true;
    if (askedPlaceHolds(asked->second.place, clientRect(x11Connection(), id), true))
        return true;
    forgetAsked(x11Connection(), asked);
    return false;
}

bool framedOutOfNormalState(QWidget &window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    if (!window.testAttribute(Qt::WA_WState_Created))
        return false;
    const auto id = xcb_window_t(window.winId());
    // Before the window manager has put the window into its frame, the state
    // is the one the toolkit asked for.
    const auto treeCookie = xcb_query_tree(connection, id);
    const auto stateReply = collect(connection, askNetWmState(connection, id));
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, treeCookie, nullptr));
    return tree && tree->parent != tree->root && !inNormalStateNoted(connection, id, stateReply);
}

namespace {

FrameWatcher *frameWatcher = nullptr;

void dropFrameWatcher()
{
    eventsWatched = false;
    knownWindowManager.reset();
    delete frameWatcher;
    frameWatcher = nullptr;
}

} // namespace

void watchFrames(std::function<void(QWidget &)> changed)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || frameWatcher)
        return;
    frameWatcher = new FrameWatcher(connection, std::move(changed));
    qApp->installNativeEventFilter(frameWatcher);
    eventsWatched = true;
    // The watcher is of no use without the application object, and goes
    // with it, while the event dispatcher it is registered with still exists.
    qAddPostRoutine(dropFrameWatcher);
}

bool requestIconicStart(QWidget &window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return false;
    const auto id = xcb_window_t(window.winId());
    // WM_HINTS: flags, input, initial state, icon pixmap, icon window, icon
    // x and y, icon mask, window group. Qt has set the group; keep it.
    constexpr uint32_t StateHint = 1 << 1;
    constexpr uint32_t IconicState = 3;
    uint32_t hints[9] = {};
    const auto reply = getProperty(connection, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 9);
    if (reply && reply->format == 32) {
        const int length = std::min(xcb_get_property_value_length(reply.get()), int(sizeof hints));
        std::memcpy(hints, xcb_get_property_value(reply.get()), size_t(length));
    }
    hints[0] |= StateHint;
    hints[2] = IconicState;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
                        32, 9, hints);
    // Some window managers (mutter) ignore the initial state alone and start
    // the window minimised only when _NET_WM_STATE says so before the map,
    // as Qt's own minimised windows do.
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t hidden = internAtom(connection, "_NET_WM_STATE_HIDDEN");
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &hidden);
    xcb_flush(connection);
    return true;
}

void sendRequests()
{
    if (xcb_connection_t *connection = x11Connection())
        xcb_flush(connection);
}

} // namespace platform
