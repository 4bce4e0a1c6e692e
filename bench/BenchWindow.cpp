#include "BenchWindow.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace bench {

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    auto *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// Left, top, right, bottom, or nothing if the window manager has not set them.
bool readFrame(xcb_connection_t *c, xcb_window_t window, xcb_atom_t extents, QMargins &frame)
{
    auto *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    bool found = false;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
        const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(reply));
        frame = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
        found = true;
    }
    std::free(reply);
    return found;
}

QMargins askFrame(QWidget &window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return {};
    const auto id = xcb_window_t(window.winId());
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    QMargins frame;
    if (readFrame(c, id, extents, frame))
        return frame;

    const xcb_setup_t *setup = xcb_get_setup(c);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(c);
    // Qt reads this connection's events, so the answer is looked for rather
    // than waited for; a short interval keeps the wait close to the
    // window manager's own answering time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < deadline) {
        if (readFrame(c, id, extents, frame))
            return frame;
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
    window.setGeometry(client.x(), client.y(), qMax(1, client.width()), qMax(1, client.height()));
}

} // namespace bench
