// Drives the program from outside as a user at the keyboard would: in the
// main menu Return presses its focused first button, which opens the group
// list window; there Return presses its focused "main menu" button, which
// brings the main menu back. Each change of window is timed from the key
// press until the other window is viewable and the window manager reports
// it as the active window.
//
// Usage: bench_handover --from CAPTION --to CAPTION [--rounds N] [--settle MS]
//                       [--xdotool] [--samples FILE] -- PROGRAM [ARGS...]
// With --xdotool the key is pressed by running "xdotool key Return", and the
// time includes starting xdotool. Prints the median and 99th percentile of
// each direction and of both, in milliseconds; with --samples it also
// appends every single change of window to FILE, one a line, so that
// several runs can be pooled.

#include "XProbe.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using xprobe::Clock;

namespace {

constexpr uint32_t ReturnKeysym = 0xff0d;

[[noreturn]] void usage()
{
    std::fputs("usage: bench_handover --from CAPTION --to CAPTION [--rounds N] [--settle MS] "
               "[--xdotool] [--samples FILE] -- PROGRAM [ARGS...]\n",
               stderr);
    std::exit(2);
}

// True once the window of that caption is the active one and viewable.
bool arrived(xprobe::Display &display, const std::string &caption)
{
    const xcb_window_t active = display.activeWindow();
    return active && display.name(active) == caption && display.viewable(active);
}

// Waits for the window of that caption to arrive; the time since start, or
// a negative number on time-out.
double waitFor(xprobe::Display &display, const std::string &caption, Clock::time_point start,
               std::chrono::milliseconds timeout)
{
    const auto deadline = start + timeout;
    while (Clock::now() < deadline) {
        if (arrived(display, caption))
            return xprobe::millisecondsSince(start);
        // Any change of the active window or of what is mapped wakes us.
        for (xcb_generic_event_t *event = display.nextEvent(2ms); event;
             event = xcb_poll_for_queued_event(display.connection()))
            std::free(event);
    }
    return -1;
}

bool pressWithXdotool()
{
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("xdotool", "xdotool", "key", "Return", static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    // Nearest rank: the smallest value with at least p of them at or below.
    const auto rank = size_t(std::ceil(p * double(values.size())));
    return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

void report(const char *label, const std::vector<double> &values)
{
    std::printf("%s n=%zu median_ms=%.3f p99_ms=%.3f max_ms=%.3f\n", label, values.size(),
                percentile(values, 0.5), percentile(values, 0.99), percentile(values, 1.0));
}

} // namespace

int main(int argc, char *argv[])
{
    std::string from, to;
    int rounds = 200;
    int settleMs = 30;
    bool xdotool = false;
    std::string samplesPath;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string argument = argv[first];
        if (argument == "--from" && first + 1 < argc)
            from = argv[++first];
        else if (argument == "--to" && first + 1 < argc)
            to = argv[++first];
        else if (argument == "--rounds" && first + 1 < argc)
            rounds = std::atoi(argv[++first]);
        else if (argument == "--settle" && first + 1 < argc)
            settleMs = std::atoi(argv[++first]);
        else if (argument == "--samples" && first + 1 < argc)
            samplesPath = argv[++first];
        else if (argument == "--xdotool")
            xdotool = true;
        else if (argument == "--") {
            ++first;
            break;
        } else
            usage();
    }
    if (from.empty() || to.empty() || rounds <= 0 || first >= argc)
        usage();

    xprobe::Display display;
    display.select(display.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
    display.sync();

    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[first], argv + first);
        std::perror(argv[first]);
        _exit(127);
    }
    int failures = 0;
    std::vector<double> forth, back;
    if (waitFor(display, from, Clock::now(), 10000ms) < 0) {
        std::fputs("the first window never became active\n", stderr);
        failures = 1;
    }
    for (int round = 0; round < rounds && failures == 0; ++round) {
        for (const bool outward : {true, false}) {
            // Lets the window that just arrived take its focus and finish
            // drawing, so each press finds the program idle.
            usleep(useconds_t(settleMs) * 1000);
            const auto start = Clock::now();
            const bool pressed = xdotool ? pressWithXdotool() : display.tapKey(ReturnKeysym);
            const double took = pressed ? waitFor(display, outward ? to : from, start, 5000ms) : -1;
            if (took < 0) {
                std::fprintf(stderr, "round %d: the %s window did not arrive\n", round,
                             outward ? "second" : "first");
                ++failures;
                break;
            }
            (outward ? forth : back).push_back(took);
        }
    }

    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);

    if (!samplesPath.empty()) {
        if (std::FILE *samples = std::fopen(samplesPath.c_str(), "a")) {
            for (const double took : forth)
                std::fprintf(samples, "outward %.3f\n", took);
            for (const double took : back)
                std::fprintf(samples, "back %.3f\n", took);
            std::fclose(samples);
        }
    }
    std::vector<double> both = forth;
    both.insert(both.end(), back.begin(), back.end());
    std::printf("method=%s\n", xdotool ? "xdotool" : "xtest");
    report("outward", forth);
    report("back", back);
    report("both", both);
    std::printf("program_exit=%d\n",
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return failures == 0 ? 0 : 1;
}
