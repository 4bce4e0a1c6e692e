#include "WindowManager.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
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

Reply<xcb_get_property_reply_t> getProperty(xcb_connection_t *connection, xcb_window_t window,
                                            xcb_atom_t property, xcb_atom_t type, uint32_t length)
{
    const auto cookie = xcb_get_property(connection, 0, window, property, type, 0, length);
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(connection, cookie, nullptr));
}

std::optional<QMargins> readExtents(xcb_connection_t *connection, xcb_window_t window,
                                    xcb_atom_t extents)
{
    const auto reply = getProperty(connection, window, extents, XCB_ATOM_CARDINAL, 4);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    // The property lists left, right, top, bottom.
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

bool windowManagerSupports(xcb_connection_t *connection, xcb_window_t root, xcb_atom_t feature)
{
    const auto reply = getProperty(connection, root, internAtom(connection, "_NET_SUPPORTED"),
                                   XCB_ATOM_ATOM, 4096);
    if (!reply || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(atoms, atoms + count, feature) != atoms + count;
}

xcb_window_t rootOf(xcb_connection_t *connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// A window manager is whoever redirects the root window's structure
// requests; the server tells which masks any client has selected there.
bool windowManagerRuns(xcb_connection_t *connection, xcb_window_t root)
{
    const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, root), nullptr));
    return attributes && (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
}

std::optional<xcb_window_t> readWindow(xcb_connection_t *connection, xcb_window_t window,
                                       xcb_atom_t property)
{
    const auto reply = getProperty(connection, window, property, XCB_ATOM_WINDOW, 1);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4)
        return std::nullopt;
    return *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
}

// The window that a window manager following the conventions names on the
// root window and that names itself; a window manager that has died leaves
// the root's property behind, pointing at a window that is gone.
xcb_window_t conventionsCheckWindow(xcb_connection_t *connection, xcb_window_t root)
{
    const xcb_atom_t check = internAtom(connection, "_NET_SUPPORTING_WM_CHECK");
    const auto named = readWindow(connection, root, check);
    if (!named || *named == XCB_WINDOW_NONE)
        return XCB_WINDOW_NONE;
    const auto itself = readWindow(connection, *named, check);
    return itself && *itself == *named ? *named : xcb_window_t(XCB_WINDOW_NONE);
}

struct WindowManagerState
{
    bool runs = false;
    // Identifies the window manager for the frames remembered below.
    xcb_window_t check = XCB_WINDOW_NONE;
    bool reportsFrames = false;
};

WindowManagerState windowManagerState(xcb_connection_t *connection, xcb_window_t root)
{
    WindowManagerState state;
    state.runs = windowManagerRuns(connection, root);
    if (!state.runs)
        return state;
    state.check = conventionsCheckWindow(connection, root);
    state.reportsFrames =
        state.check != XCB_WINDOW_NONE &&
        windowManagerSupports(connection, root, internAtom(connection, "_NET_FRAME_EXTENTS"));
    return state;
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

Reply<xcb_get_geometry_reply_t> geometryOf(xcb_connection_t *connection, xcb_window_t window)
{
    return Reply<xcb_get_geometry_reply_t>(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
}

std::optional<QRect> clientRect(xcb_connection_t *connection, xcb_window_t id)
{
    const auto geometry = geometryOf(connection, id);
    if (!geometry)
        return std::nullopt;
    const Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, geometry->root, 0, 0), nullptr));
    if (!origin)
        return std::nullopt;
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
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

bool isViewable(xcb_connection_t *connection, xcb_window_t id)
{
    const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, id), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The state that the window manager gives a window it manages, by the
// conventions every window manager keeps.
bool isIconic(xcb_connection_t *connection, xcb_window_t id)
{
    const xcb_atom_t wmState = internAtom(connection, "WM_STATE");
    const auto reply = getProperty(connection, id, wmState, wmState, 2);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return false;
    constexpr uint32_t IconicState = 3;
    return *static_cast<const uint32_t *>(xcb_get_property_value(reply.get())) == IconicState;
}

// Window managers draw maximised, full-screen or shaded windows with other
// frames, or none, than the normal ones that places are given for.
bool inNormalState(xcb_connection_t *connection, xcb_window_t id)
{
    const auto reply =
        getProperty(connection, id, internAtom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 64);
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

// Windows last found out of their normal state on the window server. The
// toolkit's own record can miss that state: a maximised window given a new
// place while hidden counts as normal to it, and is shown maximised all the
// same.
std::set<xcb_window_t> seenOutOfNormalState;

bool inNormalStateNoted(xcb_connection_t *connection, xcb_window_t id)
{
    const bool normal = inNormalState(connection, id);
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
    const WindowManagerState state = windowManagerState(connection, root);
    if (!state.runs)
        return QMargins();
    // A minimised window is not on screen, and whether the window manager
    // has its frame ready for it yet varies.
    if (!inNormalStateNoted(connection, id) || isIconic(connection, id))
        return std::nullopt;
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr));
    if (!tree)
        return std::nullopt;
    if (state.reportsFrames) {
        // Until the window manager has put the window into its frame, the
        // property can be one left over from an earlier window manager, or
        // from an earlier time the window was shown.
        if (tree->parent == root || awaitingExtents(id))
            return std::nullopt;
        const auto extents =
            readExtents(connection, id, internAtom(connection, "_NET_FRAME_EXTENTS"));
        return extents ? std::optional(remember(state, *extents)) : std::nullopt;
    }
    if (tree->parent != root) {
        const auto margins = frameWindowMargins(connection, id, tree->parent, root);
        return margins ? std::optional(remember(state, *margins)) : std::nullopt;
    }
    // A window manager that does not reparent draws no frame of its own.
    if (isViewable(connection, id))
        return remember(state, QMargins());
    return std::nullopt;
}

std::optional<QMargins> askForFrame(xcb_connection_t *connection, xcb_window_t id,
                                    xcb_window_t root)
{
    const xcb_atom_t extents = internAtom(connection, "_NET_FRAME_EXTENTS");
    const xcb_atom_t request = internAtom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    if (!windowManagerSupports(connection, root, request))
        return std::nullopt;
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

    // A window manager that answers does so within a millisecond or two.
    // Some list the request and never answer; the frame is then measured
    // once the window is on screen, so waiting longer gains nothing.
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(5);
    do {
        if (const auto answered = readExtents(connection, id, extents))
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

QMargins toDevice(const QMargins &margins, qreal ratio)
{
    return QMargins(qRound(margins.left() * ratio), qRound(margins.top() * ratio),
                    qRound(margins.right() * ratio), qRound(margins.bottom() * ratio));
}

class FrameWatcher : public QAbstractNativeEventFilter
{
public:
    FrameWatcher(xcb_connection_t *connection, std::function<void(QWidget &)> changed)
        : m_frameExtents(internAtom(connection, "_NET_FRAME_EXTENTS")),
          m_state(internAtom(connection, "_NET_WM_STATE")),
          m_wmState(internAtom(connection, "WM_STATE")), m_changed(std::move(changed))
    {}

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<xcb_generic_event_t *>(message);
        const xcb_window_t window = windowConcerned(event);
        QWidget *widget = window ? QWidget::find(WId(window)) : nullptr;
        if (!widget || !widget->isWindow())
            return false;
        noteAnnouncements(event, *widget);
        // The toolkit handles the event itself first; the frame is looked at
        // afterwards, with the toolkit's record up to date.
        QMetaObject::invokeMethod(
            widget, [this, widget] { m_changed(*widget); }, Qt::QueuedConnection);
        return false;
    }

private:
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

    xcb_atom_t m_frameExtents;
    xcb_atom_t m_state;
    xcb_atom_t m_wmState;
    std::function<void(QWidget &)> m_changed;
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
    const WindowManagerState state = windowManagerState(connection, root);
    if (!state.runs)
        if (remembered && remembered->check == state.check)
            return remembered->margins;
    if (!state.reportsFrames)
        return std::nullopt;
    const auto answer = askForFrame(connection, id, root);
    return answer ? std::optional(remember(state, *answer)) : std::nullopt;
}

std::optional<QRect> clientOnScreen(QWidget &window)
{
    if (xcb_connection_t *connection = x11Connection();
        connection && window.testAttribute(Qt::WA_WState_Created))
        return clientRect(connection, xcb_window_t(window.winId()));
    const qreal ratio = pixelRatio(window);
    const QRect logical = window.geometry();
    return QRect(QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio)),
                 QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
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
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr));
    return tree && tree->parent != tree->root && !inNormalStateNoted(connection, id);
}

namespace {

FrameWatcher *frameWatcher = nullptr;

void dropFrameWatcher()
{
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
