#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Whether any of the window systems in a Qt platform list (entries separated
// by ';', as in QT_QPA_PLATFORM) can be reached, tried the way Qt's own
// plugins would. Qt aborts when none can, with advice to reinstall, which is
// untrue and looks like a crash; this lets the program say plainly which
// display it could not open instead. Returns an empty string when a window
// system answers, or when the list names one that is not checked here and
// Qt is left to try it; otherwise the reason, naming the displays tried.
// xDisplay is the X display asked for on the command line, if any.
QString unreachableDisplays(const QByteArray &platforms, const QByteArray &xDisplay);

} // namespace platform
