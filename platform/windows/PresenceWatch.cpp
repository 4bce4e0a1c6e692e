#include "PresenceWatch.h"

#include <QGuiApplication>
#include <QWidget>

namespace platform {

namespace {

// Long enough for a busy window manager to take a map request, short
// enough that a user facing an empty screen is not kept waiting.
constexpr int GraceMilliseconds = 1000;
constexpr int Tries = 3;

} // namespace

PresenceWatch::PresenceWatch(QWidget &window, std::function<void()> bringBack)
    : QObject(&window), m_window(window), m_bringBack(std::move(bringBack))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(GraceMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &PresenceWatch::check);
    if (windowServerEventsWatchable())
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
    if (!m_window.testAttribute(Qt::WA_WState_Created))
        return false;
    const auto unmapped = unmappedBy(eventType, message);
    if (unmapped && *unmapped == quintptr(m_window.internalWinId()) && m_window.isVisible()) {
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
