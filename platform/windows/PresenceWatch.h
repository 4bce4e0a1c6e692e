#pragma once

#include "WindowPresence.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

namespace platform {

// Watches whether a window that the program shows is really on screen, as
// the window server and the window manager have it, and asks for it to be
// brought back when it is not. The toolkit's own record says only what the
// program asked for: a window manager that handles a withdrawal after the
// next request to map the window, or any other client that unmaps it,
// leaves a window the program calls visible off the screen and unmanaged,
// and with no window left the user has no way back into the program.
class PresenceWatch : public QObject, public QAbstractNativeEventFilter
{
public:
    // bringBack is called when the window is found lost; it should show it
    // again without hiding it first.
    PresenceWatch(QWidget &window, std::function<void()> bringBack);

    // The window has just been shown: it is looked at once the window
    // manager has had time to put it on screen.
    void expectOnScreen();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void check();

    QWidget &m_window;
    std::function<void()> m_bringBack;
    QTimer m_timer;
    // Tries left to bring the window back since it was last seen on screen,
    // so that a window manager that refuses the window is not asked forever.
    int m_triesLeft = 0;
};

} // namespace platform
