#include "WindowBounds.h"

#include "WindowManager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {

namespace {

// Window managers maximise a window within some tenths of a second of
// mapping it, more on a busy machine.
constexpr std::chrono::milliseconds maximiseWait(3000);
constexpr std::chrono::milliseconds lookAgainAfter(50);

// Logical pixels are device pixels divided by the screen's scale factor,
// counted from the screen's top-left corner, which both share.
QRectF deviceArea(const QScreen &screen)
{
    const QRect logical = screen.geometry();
    return QRectF(logical.topLeft(), QSizeF(logical.size()) * screen.devicePixelRatio());
}

const QScreen *screenOfDevicePoint(QPointF point)
{
    const auto screens = QGuiApplication::screens();
    for (const QScreen *screen : screens)
        if (deviceArea(*screen).contains(point))
            return screen;
    return QGuiApplication::primaryScreen();
}

const QScreen *screenOfLogicalPoint(QPointF point)
{
    const QScreen *screen = QGuiApplication::screenAt(point.toPoint());
    return screen ? screen : QGuiApplication::primaryScreen();
}

QRectF toLogical(const QRect &device)
{
    const QScreen *screen = screenOfDevicePoint(QRectF(device).center());
    if (!screen)
        return device;
    const qreal ratio = screen->devicePixelRatio();
    const QPointF origin = screen->geometry().topLeft();
    return QRectF(origin + (QPointF(device.topLeft()) - origin) / ratio,
                  QSizeF(device.size()) / ratio);
}

QRect toDevice(const QRectF &logical)
{
    const QScreen *screen = screenOfLogicalPoint(logical.center());
    if (!screen)
        return logical.toRect();
    const qreal ratio = screen->devicePixelRatio();
    const QPointF origin = screen->geometry().topLeft();
    const QPointF topLeft = origin + (logical.topLeft() - origin) * ratio;
    return QRect(QPoint(qRound(topLeft.x()), qRound(topLeft.y())),
                 QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
}

} // namespace

const QRectF &WindowBounds::outer()
{
    if (m_hiddenAt) {
        if (const auto client = std::exchange(m_hiddenAt, nullptr)())
            m_outer = toLogical(client->marginsAdded(m_frame));
    }
    return m_outer;
}

void WindowBounds::place(const QRectF &outer)
{
    m_hiddenAt = nullptr;
    expectConfigured(m_window, std::nullopt);
    m_outer = outer;
    m_frame = expectedFrame(m_window).value_or(QMargins());
    m_frameMeasured = false;
    m_awaitingMaximised = false;
    const bool maximised =
        std::exchange(m_hiddenMaximised, false) || (m_window.windowState() & Qt::WindowMaximized);
    m_normalPlace = maximised ? NormalPlace::Owed : NormalPlace::Known;
    m_normalClient = apply();
    // A window hidden maximised shows maximised again. The toolkit lets go
    // of the state when the window manager drops it from the withdrawn
    // window (xfwm4, metacity, KWin do), and would map it in its normal
    // state.
    if (maximised && !(m_window.windowState() & Qt::WindowMaximized))
        m_window.setWindowState(m_window.windowState() | Qt::WindowMaximized);
}

void WindowBounds::awaitMaximised()
{
    m_awaitingMaximised = true;
    m_awaitMaximisedUntil = std::chrono::steady_clock::now() + maximiseWait;
}

// Whether the wait for the window manager to maximise the window is over.
// Its resizing the window is no event that calls here, and one that never
// maximises the window at all must not keep it uncorrected, so the window
// is looked at again now and then until it is maximised or the time is up.
bool WindowBounds::maximisedNow()
{
    if (m_window.isVisible() && maximisedOnScreen()) {
        m_awaitingMaximised = false;
        return true;
    }
    if (std::chrono::steady_clock::now() >= m_awaitMaximisedUntil) {
        m_awaitingMaximised = false;
        return true;
    }
    if (m_window.isVisible() && !m_lookAgainPending) {
        m_lookAgainPending = true;
        QTimer::singleShot(lookAgainAfter, &m_window, [this] {
            m_lookAgainPending = false;
            if (m_awaitingMaximised)
                frameChanged();
        });
    }
    return false;
}

// The window manager can write the state that the toolkit asked for back
// onto a window it has just framed, before it takes that state up itself;
// the window has been maximised once it has another size than it was placed
// at.
bool WindowBounds::maximisedOnScreen() const
{
    if (!framedOutOfNormalState(m_window))
        return false;
    const auto client = clientOnScreen(m_window);
    return client && client->size() != placedClient().size();
}

QRect WindowBounds::placedClient() const
{
    return toDevice(m_outer).marginsRemoved(m_frame);
}

QRect WindowBounds::apply()
{
    const QRectF client = toLogical(placedClient());
    const QRect asked(qRound(client.x()), qRound(client.y()),
                      std::max(1, int(std::lround(client.width()))),
                      std::max(1, int(std::lround(client.height()))));
    m_window.setGeometry(asked);
    return asked;
}

QRectF WindowBounds::onScreen() const
{
    const auto client = clientOnScreen(m_window);
    if (!client)
        return m_outer;
    // A frame measured on this window is kept up to date as the window
    // manager announces changes; asking again would only cost the time.
    const QMargins frame = m_frameMeasured ? m_frame : currentFrame(m_window).value_or(m_frame);
    return toLogical(client->marginsAdded(frame));
}

void WindowBounds::takeFromScreen()
{
    if (!m_window.isVisible() || (m_window.windowState() & Qt::WindowMinimized))
        return;
    m_hiddenAt = nullptr;
    if (m_window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        // The frame is the one measured in the normal state.
        if (m_normalClient.isValid())
            m_outer = toLogical(toDevice(QRectF(m_normalClient)).marginsAdded(m_frame));
        m_hiddenMaximised = true;
        return;
    }
    // Until the window manager has carried out the program's own correction,
    // the window server shows the window where it was before that, which is
    // no place the user chose: the outer rectangle stays the one asked for.
    if (configureAwaited(m_window))
        return;
    // The frame measured on this window stays as it is while the window is
    // hidden, so only the place need be asked, and the answer can wait.
    if (m_frameMeasured)
        m_hiddenAt = askClientOnScreen(m_window);
    else
        m_outer = onScreen();
}

// Where a window manager gives a window it maximises the new size before
// the new state (xfwm4, fluxbox and icewm do), the toolkit takes the
// maximised place for the normal one; the window server tells which state
// the window is in.
void WindowBounds::geometryChanged()
{
    if (!m_window.isVisible() ||
        (m_window.windowState() &
         (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return;
    if (!framedOutOfNormalState(m_window))
        m_normalClient = m_window.geometry();
}

void WindowBounds::frameChanged()
{
    // A window manager may take a window asked to start maximised as a
    // normal one for a moment first (mutter does); putting its frame right
    // in that moment is lost on the window manager, which un-maximises it
    // later to the place it had before, while the frame here is already
    // counted as measured.
    if (m_awaitingMaximised && !maximisedNow())
        return;
    // Both the toolkit and currentFrame() must find the window in its normal
    // state: while it is being un-maximised the window server's state can
    // already say normal and its frame still be the maximised one, and the
    // toolkit learns of a restored window later than the window server
    // shows it; the window calls again when its state changes.
    if (!m_window.isVisible())
        return;
    if (m_window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        if (m_normalPlace == NormalPlace::Owed)
            m_normalPlace = NormalPlace::OwedSinceMaximised;
        return;
    }
    const auto frame = currentFrame(m_window);
    if (!frame)
        return;
    // A window manager that maps a window maximised need not know where it
    // goes when un-maximised: xfwm4, fluxbox and icewm then fill the screen
    // with it, as they do with a bare Qt window. The window is put back at
    // the place it was shown for, which is the user's.
    const bool owed = m_normalPlace == NormalPlace::OwedSinceMaximised;
    if (owed)
        m_normalPlace = NormalPlace::Known;
    if (!owed && m_frameMeasured && *frame == m_frame)
        return;
    // The outer rectangle stays the one the window was shown at: while a
    // window manager takes the window over, or lets it go, the window's
    // place on screen passes through states that mean nothing, such as the
    // corner of a frame not yet placed. Where the user moved it is learnt
    // when the window is hidden.
    const bool moved = *frame != m_frame;
    m_frame = *frame;
    m_frameMeasured = true;
    if (!moved && !owed)
        return;
    // The toolkit sends no request for the place it already has on record.
    const QRect before = m_window.geometry();
    if (const QRect asked = apply(); asked != before)
        expectConfigured(m_window, toDevice(QRectF(asked)));
}

} // namespace platform
