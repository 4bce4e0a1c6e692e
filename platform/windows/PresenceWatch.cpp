#include "PresenceWatch.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {

namespace {

// Long enough for a busy window manager to take a map request, short
// enough that a user facing an empty screen is not kept waiting.
constexpr int GraceMilliseconds = 1000;
constexpr int Tries = 3;
constexpr int NormalState = 1;
constexpr int IconicState = 3;

xcb_connection_t *x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1StringView("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

// The ICCCM state that only the window manager writes: 0 withdrawn,
// 1 normal, 3 iconic; 0 too while it has never managed the window.
int wmState(xcb_connection_t *connection, xcb_window_t window)
{
    static const char name[] = "WM_STATE";
    const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return 0;
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atom->atom, atom->atom, 0, 2),
        nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    uint32_t state = 0;
    std::memcpy(&state, xcb_get_property_value(reply.get()), sizeof state);
    return int(state);
}

} // namespace

ScreenPresence screenPresence(QWidget &window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window.testAttribute(Qt::WA_WState_Created))
        return ScreenPresence::Unknown;
    const auto id = xcb_window_t(window.winId());
    const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, id), nullptr));
    if (!attributes)
        return ScreenPresence::Unknown;
    if (attributes->map_state == XCB_MAP_STATE_VIEWABLE)
        return ScreenPresence::OnScreen;
    if (wmState(connection, id) == IconicState)
        return ScreenPresence::HeldByWindowManager;
    // A window manager that lets go of a window puts it back on the root
    // window; the state it wrote may stay behind (fluxbox leaves "normal").
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr));
    if (!tree)
        return ScreenPresence::Unknown;
    return tree->parent == tree->root ? ScreenPresence::Lost : ScreenPresence::HeldByWindowManager;
}

void mapAgain(QWidget &window)
{
    if (xcb_connection_t *connection = x11Connection()) {
        xcb_map_window(connection, xcb_window_t(window.winId()));
        xcb_flush(connection);
    }
}

void endIconicStart(QWidget &window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window.testAttribute(Qt::WA_WState_Created))
        return;
    const auto id = xcb_window_t(window.winId());
    // WM_HINTS: flags, input, initial state, icon pixmap, icon window, icon
    // x and y, icon mask, window group; only the state changes.
    constexpr uint32_t StateHint = 1 << 1;
    constexpr int Fields = 9;
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, Fields),
        nullptr));
    if (!reply || reply->format != 32)
        return;
    uint32_t hints[Fields] = {};
    const int length = std::min(xcb_get_property_value_length(reply.get()), int(sizeof hints));
    std::memcpy(hints, xcb_get_property_value(reply.get()), size_t(length));
    if (!(hints[0] & StateHint) || hints[2] != IconicState)
        return;
    hints[2] = NormalState;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
                        32, Fields, hints);
    xcb_flush(connection);
}

PresenceWatch::PresenceWatch(QWidget &window, std::function<void()> bringBack)
    : QObject(&window), m_window(window), m_bringBack(std::move(bringBack))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(GraceMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &PresenceWatch::check);
    if (x11Connection())
        qGuiApp->installNativeEventFilter(this);
}

void PresenceWatch::expectOnScreen()
{
    m_triesLeft = Tries;
    m_timer.start();
}

// Only the window's own unmapping matters here; Qt handles every event too.
bool PresenceWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !m_window.testAttribute(Qt::WA_WState_Created))
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_UNMAP_NOTIFY)
        return false;
    const auto *unmap = reinterpret_cast<const xcb_unmap_notify_event_t *>(event);
    if (unmap->window == xcb_window_t(m_window.internalWinId()) && m_window.isVisible()) {
        if (m_triesLeft == 0)
            m_triesLeft = Tries;
        m_timer.start();
    }
    return false;
}

void PresenceWatch::check()
{
    if (!m_window.isVisible() || m_window.isMinimized())
        return;
    switch (screenPresence(m_window)) {
    case ScreenPresence::OnScreen:
        m_triesLeft = 0;
        break;
    case ScreenPresence::Lost:
        if (m_triesLeft > 0) {
            --m_triesLeft;
            m_bringBack();
            m_timer.start();
        }
        break;
    case ScreenPresence::HeldByWindowManager:
    case ScreenPresence::Unknown:
        break;
    }
}

} // namespace platform
