#include "TerminationSignals.h"

#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

int signalSockets[2] = {-1, -1};
volatile std::sig_atomic_t requested = 0;
volatile std::sig_atomic_t loopListens = 0;

// Only async-signal-safe calls here. Until the event loop listens there is
// nothing on screen and nothing to save, and the start may be stuck waiting
// for a display that does not answer, so the process simply ends. After
// that the loop is told; the writing end does not block, so a flood of
// signals that fills the socket cannot hang the handler, and one byte
// waiting is enough to end the program.
void onTerminationSignal(int)
{
    if (!loopListens)
        ::_exit(0);
    const int savedErrno = errno;
    requested = 1;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalSockets[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

void catchTerminationSignals()
{
    if (signalSockets[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0)
        return;
    ::fcntl(signalSockets[1], F_SETFL, ::fcntl(signalSockets[1], F_GETFL) | O_NONBLOCK);
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        // A signal the launcher chose to ignore stays ignored: nohup ignores
        // SIGHUP, and a shell ignores SIGINT for the jobs it starts in the
        // background.
        struct sigaction inherited = {};
        if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

bool terminationRequested()
{
    return requested != 0;
}

void deliverTerminationSignals(QObject *owner, std::function<void()> onSignal)
{
    if (signalSockets[0] < 0)
        return;
    auto *notifier = new QSocketNotifier(signalSockets[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner,
                     [onSignal = std::move(onSignal)] {
                         char byte = 0;
                         [[maybe_unused]] const auto read = ::read(signalSockets[0], &byte, 1);
                         onSignal();
                     });
    loopListens = 1;
}

} // namespace platform
