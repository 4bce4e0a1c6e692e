#pragma once

#include "XConnection.h"

#include <QAbstractNativeEventFilter>

#include <chrono>
#include <functional>
#include <set>

class QWidget;

namespace platform::x11 {

struct DesktopState;

// Reads the window server's events for the program, as the toolkit gets
// them, for what they tell of frames, window managers and places asked for.
class FrameWatcher : public QAbstractNativeEventFilter
{
public:
    FrameWatcher(DesktopState &desktop, xcb_connection_t *connection,
                 std::function<void(QWidget &)> changed);

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override;

private:
    static constexpr std::chrono::milliseconds frameCheckDelay{10};

    void checkSoon(xcb_window_t window, QWidget &widget);
    void noteAnnouncements(const xcb_generic_event_t *event, QWidget &widget);
    xcb_window_t windowConcerned(const xcb_generic_event_t *event) const;

    DesktopState &m_desktop;
    xcb_connection_t *m_connection;
    xcb_atom_t m_frameExtents;
    xcb_atom_t m_state;
    xcb_atom_t m_wmState;
    std::function<void(QWidget &)> m_changed;
    std::set<xcb_window_t> m_checkPending;
};

} // namespace platform::x11
