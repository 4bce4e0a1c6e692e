// Starts a program and times, from just before it is started, how long it
// takes until its window of the given caption is mapped by the window
// manager, viewable, exposed and finally painted; then ends it with SIGTERM
// and reports its peak resident memory and the processor time it used. Every program is timed the
// same way, from outside, so the figures compare fairly.
//
// The peak resident memory is given three times: as the kernel's high-water
// mark read from /proc at the first frame (painted_hwm_kib) and again just
// before the program is ended (settled_hwm_kib), and as wait4() reports it
// once the program is gone (maxrss_kib), which also counts its way out. The
// kernel keeps a process's resident size in per-processor counters, and the
// last figure comes from a quick reading of them: here it falls some 0.5 MiB
// short of the mark in /proc and moves by as much from run to run, where
// /proc, which adds the counters up exactly, moves by about 0.2 MiB.
//
// Usage: bench_startprobe --name CAPTION [--timeout SECONDS] [--settle MS] -- PROGRAM [ARGS...]
// Prints one line of name=value pairs; times in milliseconds, memory in KiB.
// With --settle the program runs on for that long after its first frame
// before it is ended, so that the memory and processor time also count
// whatever it does once its window is on screen.

#include "XProbe.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <string>

using namespace std::chrono_literals;
using xprobe::Clock;

namespace {

[[noreturn]] void usage()
{
    std::fputs("usage: bench_startprobe --name CAPTION [--timeout SECONDS] [--settle MS] -- "
               "PROGRAM [ARGS...]\n",
               stderr);
    std::exit(2);
}

// A window left over from the previous run would be mistaken for this one's
// own drawing, so the probe starts on an empty desktop.
bool waitForEmptyDesktop(xprobe::Display &display)
{
    const auto deadline = Clock::now() + 3s;
    while (Clock::now() < deadline) {
        if (display.managedWindows().empty())
            return true;
        usleep(10000);
    }
    return false;
}

// The process's peak resident size so far, in KiB, or -1 once it is gone.
long highWaterMark(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            long kib = -1;
            status >> kib;
            return kib;
        }
        status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    std::string caption;
    double timeoutSeconds = 10;
    int settleMs = 0;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string argument = argv[first];
        if (argument == "--name" && first + 1 < argc)
            caption = argv[++first];
        else if (argument == "--timeout" && first + 1 < argc)
            timeoutSeconds = std::atof(argv[++first]);
        else if (argument == "--settle" && first + 1 < argc)
            settleMs = std::atoi(argv[++first]);
        else if (argument == "--") {
            ++first;
            break;
        } else
            usage();
    }
    if (caption.empty() || first >= argc)
        usage();

    xprobe::Display display;
    if (!waitForEmptyDesktop(display)) {
        std::fputs("another window is still on the desktop\n", stderr);
        return 1;
    }
    const xcb_atom_t requestFrame = display.atom("_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t frameExtents = display.atom("_NET_FRAME_EXTENTS");
    display.select(display.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    display.sync();

    const auto start = Clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child == 0) {
        execvp(argv[first], argv + first);
        std::perror(argv[first]);
        _exit(127);
    }

    double frameAsked = -1, frameAnswered = -1, mapped = -1, viewable = -1, exposed = -1,
           painted = -1;
    xcb_window_t target = 0;
    std::set<xcb_window_t> watched;
    const uint32_t windowEvents =
        XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_EXPOSURE;
    const auto deadline = start + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(timeoutSeconds));
    bool childGone = false;
    int status = 0;
    rusage usage{};

    while (painted < 0 && Clock::now() < deadline) {
        // Once the window is viewable, its content is looked at often; before
        // that, events alone move things on.
        const auto wait = viewable >= 0 ? 200us : 20ms;
        // One event is waited for; whatever else has already arrived is
        // handled with it, and then the window is looked at again.
        for (xcb_generic_event_t *event = display.nextEvent(wait); event;
             event = xcb_poll_for_queued_event(display.connection())) {
            const double now = xprobe::millisecondsSince(start);
            switch (event->response_type & 0x7f) {
            case XCB_CREATE_NOTIFY: {
                const auto *e = reinterpret_cast<xcb_create_notify_event_t *>(event);
                if (e->parent == display.root() && watched.insert(e->window).second)
                    display.select(e->window, windowEvents);
                break;
            }
            case XCB_CLIENT_MESSAGE: {
                const auto *e = reinterpret_cast<xcb_client_message_event_t *>(event);
                if (e->type == requestFrame && frameAsked < 0)
                    frameAsked = now;
                break;
            }
            case XCB_PROPERTY_NOTIFY: {
                const auto *e = reinterpret_cast<xcb_property_notify_event_t *>(event);
                if (e->atom == frameExtents && frameAnswered < 0 && watched.count(e->window))
                    frameAnswered = now;
                break;
            }
            case XCB_MAP_NOTIFY: {
                const auto *e = reinterpret_cast<xcb_map_notify_event_t *>(event);
                if (!target && e->event == e->window && watched.count(e->window) &&
                    display.name(e->window) == caption) {
                    target = e->window;
                    mapped = now;
                }
                break;
            }
            case XCB_EXPOSE: {
                const auto *e = reinterpret_cast<xcb_expose_event_t *>(event);
                if (e->window == target && exposed < 0)
                    exposed = now;
                break;
            }
            default:
                break;
            }
            std::free(event);
        }
        if (target && viewable < 0 && display.viewable(target))
            viewable = xprobe::millisecondsSince(start);
        if (viewable >= 0 && display.coloursInRow(target, 40) >= 3)
            painted = xprobe::millisecondsSince(start);
        if (wait4(child, &status, WNOHANG, &usage) == child) {
            childGone = true;
            break;
        }
    }

    const long paintedHwm = !childGone && painted >= 0 ? highWaterMark(child) : -1;
    if (!childGone && painted >= 0 && settleMs > 0) {
        const auto settled = Clock::now() + std::chrono::milliseconds(settleMs);
        while (Clock::now() < settled && !childGone) {
            childGone = wait4(child, &status, WNOHANG, &usage) == child;
            usleep(1000);
        }
    }
    const long settledHwm = childGone ? -1 : highWaterMark(child);
    if (!childGone) {
        kill(child, SIGTERM);
        const auto giveUp = Clock::now() + 5s;
        while (wait4(child, &status, WNOHANG, &usage) != child) {
            if (Clock::now() > giveUp) {
                kill(child, SIGKILL);
                wait4(child, &status, 0, &usage);
                break;
            }
            usleep(1000);
        }
    }
    const auto ms = [](const timeval &t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    const double cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("painted_ms=%.3f viewable_ms=%.3f mapped_ms=%.3f exposed_ms=%.3f "
                "frame_asked_ms=%.3f frame_answered_ms=%.3f maxrss_kib=%ld painted_hwm_kib=%ld "
                "settled_hwm_kib=%ld cpu_ms=%.1f exit=%d%s\n",
                painted, viewable, mapped, exposed, frameAsked, frameAnswered, usage.ru_maxrss,
                paintedHwm, settledHwm, cpuMs, exitCode, childGone ? " ended_early=1" : "");
    return painted >= 0 ? 0 : 1;
}
