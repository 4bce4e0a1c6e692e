/*
 * Turns a window's outer rectangle into the client geometry that Qt's setGeometry expects, and
 * gives a process the program's look. Both frameOf and placeByOuterRect go through askFrame, which
 * puts its question to the window manager over the X connection. Without a connection, or with no
 * answer within half a second, the frame counts as zero.
 */
#include "BenchWindow.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>
#include <QWidget>

#include "XConnection.h"

#include <chrono>
#include <thread>

namespace bench {

namespace {

QMargins askFrame(QWidget &window)
{
    namespace x11 = platform::x11;
    xcb_connection_t *c = x11::connection();
    if (!c)
        return {};
    // winId creates the native window if there is none yet, so the request has an id to name
    // before anything is mapped.
    const auto id = xcb_window_t(window.winId());
    if (const auto frame = x11::frameExtents(c, id))
        return *frame;
    x11::tellWindowManager(c, id, x11::atom(c, "_NET_REQUEST_FRAME_EXTENTS"));
    // Qt reads this connection's events, so the answer is looked for rather
    // than waited for; a short interval keeps the wait close to the
    // window manager's own answering time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < deadline) {
        if (const auto frame = x11::frameExtents(c, id))
            return *frame;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return {};
}

} // namespace

void prepareEnvironment()
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
}

void prepareApplication()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
}

QMargins frameOf(QWidget &window)
{
    return askFrame(window);
}

void placeByOuterRect(QWidget &window, const QRect &outer)
{
    const QRect client = outer.marginsRemoved(askFrame(window));
    // With a frame of 4, 24, 4 and 4, an outer 400x211 at (367, 311) gives a client area of
    // 392x183 at (371, 335). The lower bound of 1 keeps the size valid when the frame is larger
    // than the rectangle.
    window.setGeometry(client.x(), client.y(), qMax(1, client.width()), qMax(1, client.height()));
}

} // namespace bench
