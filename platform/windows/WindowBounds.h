#pragma once

#include <QMargins>
#include <QRect>
#include <QRectF>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

namespace platform {

// Owns where a top-level window is: its outer rectangle, frame and caption
// bar included, in logical pixels of the screen it is on. The window itself
// is what lies inside the frame that the window manager draws, which is
// known only roughly until the window is on screen; when it turns out to be
// another, the window is put right at once, keeping its outer rectangle.
class WindowBounds
{
public:
    explicit WindowBounds(QWidget &window) : m_window(window) {}

    const QRectF &outer();
    // Places the window, which is not on screen, at this outer rectangle;
    // a window shown maximised goes there once it is un-maximised.
    void place(const QRectF &outer);
    // Learns where the user has moved or resized the window since it was
    // placed, before the window is hidden. While the window is maximised,
    // that is where un-maximising it puts it back.
    void takeFromScreen();
    // The outer rectangle as the window server shows it now.
    QRectF onScreen() const;
    // The window is about to be shown maximised: its frame is put right
    // only once the window manager has maximised it and then lets go of
    // that state.
    void awaitMaximised();
    // The window manager may have framed the window anew, or stopped
    // framing it.
    void frameChanged();
    // The window has moved or changed its size: in its normal state, that
    // is where it goes back to when un-maximised after it has been hidden
    // maximised.
    void geometryChanged();

private:
    // Gives the client rectangle asked for, in logical pixels.
    QRect apply();
    QRect placedClient() const;
    bool maximisedOnScreen() const;
    bool maximisedNow();

    QWidget &m_window;
    QRectF m_outer;
    // The frame, in device pixels, that the window was placed for, and
    // whether it was measured on this window rather than expected.
    QMargins m_frame;
    // Where the window was on screen when last hidden, asked but not yet
    // answered: a change of window need not wait for the window server.
    std::function<std::optional<QRect>()> m_hiddenAt;
    bool m_frameMeasured = false;
    bool m_awaitingMaximised = false;
    std::chrono::steady_clock::time_point m_awaitMaximisedUntil;
    bool m_lookAgainPending = false;
    // Where the window lies in its normal state, as last seen on screen or
    // placed, in logical pixels.
    QRect m_normalClient;
    bool m_hiddenMaximised = false;
    // Whether the window, shown maximised, is still to be put at its outer
    // rectangle once the window manager has maximised and un-maximised it.
    enum class NormalPlace
    {
        Known,
        Owed,
        OwedSinceMaximised
    };
    NormalPlace m_normalPlace = NormalPlace::Known;
};

} // namespace platform
