/*
 * Finds out which window system can be reached before Qt starts, by briefly connecting to the X
 * server or the Wayland compositor's socket. One walk over a Qt platform list serves both public
 * questions: it stops at the first entry that answers or isn't checked here, and otherwise gathers
 * the reasons for failure. The probes come in as function pointers, so the walk itself opens no
 * connection. Nothing is kept between calls; the environment is read afresh.
 */
#include "DisplayCheck.h"

#include <QStringList>

#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace platform {

bool xServerAnswers(const QByteArray &display)
{
    // xcb_connect never returns null: a failed attempt also yields a connection object, which
    // carries the error and must still be disconnected.
    xcb_connection_t *connection =
        xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

// The compositor's socket, found as libwayland-client finds it.
bool waylandAnswers(const QByteArray &name)
{
    QByteArray path = name;
    // A bare "wayland-0" with XDG_RUNTIME_DIR at "/run/user/1000" becomes
    // "/run/user/1000/wayland-0"; an absolute path is used as it is.
    if (!path.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return false;
        path = runtime + '/' + path;
    }
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // A path exactly as long as sun_path is refused too, since the zeroed structure must keep one
    // byte to end the string.
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    const bool answers =
        ::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(socket);
    return answers;
}

namespace {

// The first entry of the list whose window system answers (or that is not
// checked here), or why none does.
struct Reached
{
    QByteArray entry;
    QString unreachable;
};

Reached firstReachable(const QByteArray &platforms, const QByteArray &xDisplay,
                       const DisplayProbes &probes)
{
    QStringList tried;
    for (const QByteArray &entry : platforms.split(';')) {
        // Plugin options follow a colon: "xcb:nograb".
        const qsizetype colon = entry.indexOf(':');
        // Only the name decides the probe; "xcb:nograb" is probed as "xcb", but the whole entry is
        // returned with its options.
        const QByteArray name = (colon < 0 ? entry : entry.left(colon)).trimmed();
        if (name == "xcb") {
            const QByteArray display = xDisplay.isEmpty() ? qgetenv("DISPLAY") : xDisplay;
            if (display.isEmpty())
                tried << QStringLiteral("no X display is set (DISPLAY is empty)");
            else if (probes.x(display))
                return {entry.trimmed(), {}};
            else
                tried << QStringLiteral("cannot open X display \"%1\"")
                             .arg(QString::fromLocal8Bit(display));
        } else if (name.startsWith("wayland")) {
            // Without WAYLAND_DISPLAY a compositor is looked for under its
            // usual name, and not finding it there is no news worth telling.
            const QByteArray display = qgetenv("WAYLAND_DISPLAY");
            if (probes.wayland(display.isEmpty() ? QByteArray("wayland-0") : display))
                return {entry.trimmed(), {}};
            if (!display.isEmpty())
                tried << QStringLiteral("cannot open Wayland display \"%1\"")
                             .arg(QString::fromLocal8Bit(display));
        } else if (!name.isEmpty()) {
            // Any other platform counts as reached without a probe, so later entries are not
            // tried.
            return {entry.trimmed(), {}};
        }
    }
    if (tried.isEmpty())
        return {{}, QStringLiteral("no display is set (neither DISPLAY nor WAYLAND_DISPLAY)")};
    return {{}, tried.join(QStringLiteral(", "))};
}

} // namespace

QString unreachableDisplays(const QByteArray &platforms, const QByteArray &xDisplay,
                            const DisplayProbes &probes)
{
    return firstReachable(platforms, xDisplay, probes).unreachable;
}

PlatformChoice choosePlatform(const QByteArray &xDisplay, const DisplayProbes &probes)
{
    const Reached reached = firstReachable("xcb;wayland", xDisplay, probes);
    return {reached.entry, reached.unreachable};
}

QByteArray qtOption(int argc, char **argv, const char *option)
{
    const QByteArrayView wanted(option);
    // The bound leaves out an option that comes last, as no value follows it. For "--display :1",
    // one dash is dropped, "-display" matches and ":1" is returned.
    for (int i = 1; i + 1 < argc; ++i) {
        QByteArrayView argument(argv[i]);
        if (argument.startsWith("--"))
            argument = argument.sliced(1);
        if (argument == wanted)
            return argv[i + 1];
    }
    return {};
}

} // namespace platform
