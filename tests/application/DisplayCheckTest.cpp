// Which of Qt's platforms the program starts on, for each environment a
// desktop may give it, with displays that answer or not as the case says.

#include "DisplayCheck.h"

#include <QByteArrayList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

// The fakes read these lists when they are called, so each case has to fill them before it calls
// choosePlatform().
QByteArrayList answeringX;
QByteArrayList answeringWayland;

bool fakeX(const QByteArray &display)
{
    return answeringX.contains(display);
}

bool fakeWayland(const QByteArray &display)
{
    return answeringWayland.contains(display);
}

struct ChoiceCase
{
    const char *name;
    // nullopt leaves the variable unset, which is a different case from one set to an empty value.
    std::optional<QByteArray> display;
    std::optional<QByteArray> waylandDisplay;
    // Stands for the value of -display; most cases leave it out.
    QByteArray displayOption;
    QByteArrayList x;
    QByteArrayList wayland;
    QByteArray platform;
    // The exact message expected when no display answers; empty where a platform is chosen.
    const char *unreachable;
};

void setOrUnset(const char *variable, const std::optional<QByteArray> &value)
{
    if (value)
        qputenv(variable, *value);
    else
        qunsetenv(variable);
}

} // namespace

TEST(DisplayCheck, ThePlatformIsTheOneWhoseDisplayAnswersXFirst)
{
    // Some cases rule out a plausible mistake. With -display ":7" silent, ":5" would answer, yet
    // Wayland is expected: the option replaces DISPLAY and is not tried in addition to it. With
    // WAYLAND_DISPLAY unset, "wayland-0" must still be tried. When nothing is set, the message
    // speaks of X alone, although Wayland was not found either.
    const ChoiceCase cases[] = {
        {"an X session", ":5", std::nullopt, {}, {":5"}, {}, "xcb", ""},
        {"a Wayland session with XWayland",
         ":5",
         "wayland-1",
         {},
         {":5"},
         {"wayland-1"},
         "xcb",
         ""},
        {"a Wayland session without XWayland",
         std::nullopt,
         "wayland-1",
         {},
         {},
         {"wayland-1"},
         "wayland",
         ""},
        {"an X display set that does not answer",
         ":5",
         "wayland-1",
         {},
         {},
         {"wayland-1"},
         "wayland",
         ""},
        {"the compositor under its usual name",
         std::nullopt,
         std::nullopt,
         {},
         {},
         {"wayland-0"},
         "wayland",
         ""},
        {"the -display option over DISPLAY", ":5", std::nullopt, ":7", {":7"}, {}, "xcb", ""},
        {"a -display that does not answer",
         ":5",
         "wayland-1",
         ":7",
         {":5"},
         {"wayland-1"},
         "wayland",
         ""},
        {"nothing set",
         std::nullopt,
         std::nullopt,
         {},
         {},
         {},
         {},
         "no X display is set (DISPLAY is empty)"},
        {"nothing answers",
         ":5",
         "wayland-1",
         {},
         {},
         {},
         {},
         "cannot open X display \":5\", cannot open Wayland display \"wayland-1\""},
        {"an empty DISPLAY",
         "",
         std::nullopt,
         {},
         {""},
         {},
         {},
         "no X display is set (DISPLAY is empty)"},
    };
    // The environment belongs to the whole process, so the values found are put back for the tests
    // that run later. qgetenv() alone would not tell an unset variable from an empty one clearly
    // enough for setOrUnset().
    const std::optional<QByteArray> savedDisplay =
        qEnvironmentVariableIsSet("DISPLAY") ? std::optional(qgetenv("DISPLAY")) : std::nullopt;
    const std::optional<QByteArray> savedWayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
                                                       ? std::optional(qgetenv("WAYLAND_DISPLAY"))
                                                       : std::nullopt;
    for (const ChoiceCase &c : cases) {
        // All cases share the same two expectations, so a failure needs the case's name to be
        // traced.
        SCOPED_TRACE(c.name);
        setOrUnset("DISPLAY", c.display);
        setOrUnset("WAYLAND_DISPLAY", c.waylandDisplay);
        answeringX = c.x;
        answeringWayland = c.wayland;
        const platform::PlatformChoice choice =
            platform::choosePlatform(c.displayOption, {fakeX, fakeWayland});
        // EXPECT rather than ASSERT lets the loop run on after a failure, so the environment is
        // still restored below.
        EXPECT_EQ(choice.platform, c.platform);
        EXPECT_EQ(choice.unreachable.toStdString(), c.unreachable);
    }
    setOrUnset("DISPLAY", savedDisplay);
    setOrUnset("WAYLAND_DISPLAY", savedWayland);
}

// Qt takes its own options with one dash or two.
TEST(DisplayCheck, QtOptionsAreReadAsQtReadsThem)
{
    struct OptionCase
    {
        std::vector<const char *> arguments;
        QByteArray platform;
    };
    // The value is the argument after the option: "-display", ":3", "-platform", "xcb" gives
    // "xcb", past another option and its value. An option that comes last has no value, and
    // "platform" without a dash is no option; both give an empty result.
    const OptionCase cases[] = {
        {{"enrolment", "-platform", "wayland"}, "wayland"},
        {{"enrolment", "--platform", "offscreen", "-iconic"}, "offscreen"},
        {{"enrolment", "-display", ":3", "-platform", "xcb"}, "xcb"},
        {{"enrolment", "-platform"}, {}},
        {{"enrolment", "platform", "xcb"}, {}},
        {{"enrolment"}, {}},
    };
    for (const OptionCase &c : cases) {
        // Unlike main()'s argv, this array has no null pointer at its end, so the count passed
        // along is its one bound. The strings are literals with their const cast away to fit the
        // parameter's type, which holds as long as qtOption() does not write to them.
        std::vector<char *> argv;
        for (const char *argument : c.arguments)
            argv.push_back(const_cast<char *>(argument));
        EXPECT_EQ(platform::qtOption(int(argv.size()), argv.data(), "-platform"), c.platform)
            << c.arguments.size() << " arguments";
    }
}
