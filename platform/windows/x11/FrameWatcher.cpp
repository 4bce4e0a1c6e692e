#include "FrameWatcher.h"

#include "DesktopState.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace platform::x11 {

FrameWatcher::FrameWatcher(DesktopState &desktop, xcb_connection_t *connection,
                           std::function<void(QWidget &)> changed)
    : m_desktop(desktop), m_connection(connection),
      m_frameExtents(atom(connection, "_NET_FRAME_EXTENTS")),
      m_state(atom(connection, "_NET_WM_STATE")), m_wmState(atom(connection, "WM_STATE")),
      m_changed(std::move(changed))
{}

bool FrameWatcher::nativeEventFilter(const QByteArray &type, void *message, qintptr *)
{
    if (type != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<xcb_generic_event_t *>(message);
    m_desktop.manager.note(event);
    m_desktop.placements.noteConfigured(m_connection, event);
    const xcb_window_t window = windowConcerned(event);
    QWidget *widget = window ? QWidget::find(WId(window)) : nullptr;
    if (!widget || !widget->isWindow())
        return false;
    noteAnnouncements(event, *widget);
    m_desktop.placements.noteTakeOver(m_connection, event, window, *widget);
    checkSoon(window, *widget);
    return false;
}

// The toolkit handles the event itself first; the frame is looked at
// afterwards, with the toolkit's record up to date. A window manager sends
// several such events at once when it takes a window over; one look after
// them all finds what each would have found last. Looking a moment later
// keeps the looks out of the way of the window manager's own work of
// showing the window.
void FrameWatcher::checkSoon(xcb_window_t window, QWidget &widget)
{
    if (!m_checkPending.insert(window).second)
        return;
    QTimer::singleShot(frameCheckDelay, qApp, [this, window, target = QPointer<QWidget>(&widget)] {
        m_checkPending.erase(window);
        if (target)
            m_changed(*target);
        if (target)
            m_desktop.placements.askAgainIfUnheeded(m_connection, window);
    });
}

// A window taken as maximised or full-screen until this event may be
// leaving that state now; there is no need to ask the window server which,
// and the toolkit reads the new state only after this filter.
void FrameWatcher::noteAnnouncements(const xcb_generic_event_t *event, QWidget &widget)
{
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return;
    const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    FrameMemory &frames = m_desktop.frames.memory();
    if (notify->atom == m_frameExtents) {
        frames.extentsAnnounced(notify->window);
    } else if (notify->atom == m_state) {
        const bool toolkitOutOfNormal =
            widget.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
        if (frames.stateWritten(notify->window, toolkitOutOfNormal, FrameClock::now()))
            QTimer::singleShot(FrameMemory::extentsAnnouncementWait + std::chrono::milliseconds(1),
                               &widget, [this, &widget] { m_changed(widget); });
    }
}

xcb_window_t FrameWatcher::windowConcerned(const xcb_generic_event_t *event) const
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
        const bool concerns =
            notify->atom == m_frameExtents || notify->atom == m_state || notify->atom == m_wmState;
        return concerns ? notify->window : xcb_window_t(XCB_WINDOW_NONE);
    }
    default:
        return XCB_WINDOW_NONE;
    }
}

} // namespace platform::x11
