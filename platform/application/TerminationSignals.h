#pragma once

#include <functional>

class QObject;

namespace platform {

// Ending the desktop session (SIGHUP, SIGTERM) or a terminal's interrupt
// (SIGINT) stops the program as the user closing it would, at any moment of
// its life. The handlers go in before anything else is built, so a signal
// that comes while the program is still starting ends it cleanly (exit
// status 0) instead of killing it.
void catchTerminationSignals();

// True once one of those signals has come, whether or not it has been acted on.
bool terminationRequested();

// From now on a signal no longer ends the process at once: onSignal is
// called from the event loop of the given owner instead, and the program
// ends itself there.
void deliverTerminationSignals(QObject *owner, std::function<void()> onSignal);

} // namespace platform
