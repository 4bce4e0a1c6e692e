#pragma once

#include <QtGlobal>

#include <optional>

class QByteArray;
class QWidget;

// Whether a window the program shows is on screen, as the window server and
// the window manager have it, rather than as the toolkit has it on record.
namespace platform {

enum class ScreenPresence
{
    // Mapped and viewable.
    OnScreen,
    // Off screen, but the window manager holds it: minimised, or in its
    // frame on another desktop or not yet mapped.
    HeldByWindowManager,
    // Neither on screen nor managed.
    Lost,
    // Not a window of an X server, or it cannot be asked.
    Unknown
};

ScreenPresence screenPresence(QWidget &window);

// Asks the X server to map a window again, without unmapping it first;
// under a window manager that is a fresh request to manage it.
void mapAgain(QWidget &window);

// Whether the window system has a native event filter's events to watch.
bool windowServerEventsWatchable();

// The window an event of the window server, as a native event filter gets
// it, has unmapped; none for any other event.
std::optional<quintptr> unmappedBy(const QByteArray &eventType, const void *message);

} // namespace platform
