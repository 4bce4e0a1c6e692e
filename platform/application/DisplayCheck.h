#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Whether a display of a window system answers. An X display is named as
// in DISPLAY; a Wayland one as in WAYLAND_DISPLAY, a bare name being a
// socket in XDG_RUNTIME_DIR.
using DisplayProbe = bool (*)(const QByteArray &display);
bool xServerAnswers(const QByteArray &display);
bool waylandAnswers(const QByteArray &display);

struct DisplayProbes
{
    DisplayProbe x = xServerAnswers;
    DisplayProbe wayland = waylandAnswers;
};

// Whether any of the window systems in a Qt platform list (entries separated
// by ';', as in QT_QPA_PLATFORM) can be reached, tried the way Qt's own
// plugins would. Qt aborts when none can, with advice to reinstall, which is
// untrue and looks like a crash; this lets the program say plainly which
// display it could not open instead. Returns an empty string when a window
// system answers, or when the list names one that is not checked here and
// Qt is left to try it; otherwise the reason, naming the displays tried.
// xDisplay is the X display asked for on the command line, if any.
QString unreachableDisplays(const QByteArray &platforms, const QByteArray &xDisplay,
                            const DisplayProbes &probes = {});

// The platform the program starts on when the user named none: X where an
// X display answers, since only an X window manager lets a window be put
// where its definition says; else Wayland where a compositor answers. Qt is
// given that one alone: given a list, it tells on standard error of every
// plugin before the one that worked. An empty platform comes with the
// reason that nothing answers.
struct PlatformChoice
{
    QByteArray platform;
    QString unreachable;
};
PlatformChoice choosePlatform(const QByteArray &xDisplay, const DisplayProbes &probes = {});

// The value of one of Qt's own command-line options ("-display",
// "-platform"), which Qt takes with one dash or two; empty if not given.
QByteArray qtOption(int argc, char **argv, const char *option);

} // namespace platform
