// Which frame to believe from what the window server shows, and after
// which events of the window manager: after state changes, before extents
// are announced, after a window manager dies, returns or takes over slowly.

#include "FrameDecision.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// GoogleTest finds this by the argument's namespace, so it has to stay in platform. The
// enumerator's value is the index into the names, whose order must therefore follow that of
// FrameSource.
static void PrintTo(FrameSource source, std::ostream *out)
{
    static const char *const names[] = {"Unknown", "None", "Extents", "FrameWindow"};
    *out << names[int(source)];
}

} // namespace platform

namespace {

using platform::FrameFacts;
using platform::FrameSource;

// A window in its normal state, framed by a window manager that follows
// the conventions and has announced the frame's extents.
FrameFacts framedByConventions()
{
    // Facts not set here, such as inNormalState, iconic, treeKnown and extentsAwaited, keep their
    // defaults, and the cases below change them one by one.
    FrameFacts facts;
    facts.managerRuns = true;
    facts.reportsFrames = true;
    facts.reparented = true;
    facts.viewable = true;
    facts.extents = QMargins(1, 20, 1, 5);
    return facts;
}

struct FrameCase
{
    std::string name;
    FrameFacts facts;
    FrameSource expected;
};

// The facts are taken by value, so each case alters its own copy and the common starting point
// stays as it was. The change is a plain function pointer, which only a lambda without captures
// converts to.
FrameFacts with(FrameFacts facts, void (*change)(FrameFacts &))
{
    change(facts);
    return facts;
}

TEST(FrameDecision, BelievesOnlyAFrameTheWindowManagerHasReallyGiven)
{
    const FrameFacts framed = framedByConventions();
    // Each case departs from the framed window in as few facts as it needs, so a wrong answer
    // points to the fact that caused it. Margins of zero are an announcement and give Extents,
    // while margins that were reset are none at all and give Unknown.
    const FrameCase cases[] = {
        {"framed, extents announced", framed, FrameSource::Extents},
        {"the frame of no frame announced",
         with(framed, [](FrameFacts &f) { f.extents = QMargins(); }), FrameSource::Extents},
        {"no window manager", with(framed, [](FrameFacts &f) { f.managerRuns = false; }),
         FrameSource::None},
        {"no window manager, the window unmapped",
         with(framed,
              [](FrameFacts &f) {
                  // With no window manager the answer is None even for an unmapped window. Under a
                  // manager of no conventions the same two facts, viewable and reparented both
                  // false, give Unknown further down.
                  f.managerRuns = false;
                  f.viewable = false;
                  f.reparented = false;
              }),
         FrameSource::None},
        {"maximised", with(framed, [](FrameFacts &f) { f.inNormalState = false; }),
         FrameSource::Unknown},
        {"minimised", with(framed, [](FrameFacts &f) { f.iconic = true; }), FrameSource::Unknown},
        {"the window gone from the tree", with(framed, [](FrameFacts &f) { f.treeKnown = false; }),
         FrameSource::Unknown},
        {"back from maximised, the normal extents not announced yet",
         with(framed, [](FrameFacts &f) { f.extentsAwaited = true; }), FrameSource::Unknown},
        {"not framed yet: the extents are left over from before",
         with(framed, [](FrameFacts &f) { f.reparented = false; }), FrameSource::Unknown},
        {"framed, no extents yet", with(framed, [](FrameFacts &f) { f.extents.reset(); }),
         FrameSource::Unknown},
        {"a window manager of no conventions that reparents",
         with(framed,
              [](FrameFacts &f) {
                  f.reportsFrames = false;
                  f.extents.reset();
              }),
         FrameSource::FrameWindow},
        {"extents left by one of the conventions, read under one of none",
         with(framed, [](FrameFacts &f) { f.reportsFrames = false; }), FrameSource::FrameWindow},
        {"a window manager of no conventions that does not reparent",
         with(framed,
              [](FrameFacts &f) {
                  // A window still on the root counts as frameless only while it is viewable and
                  // in its normal state; the two cases after this one take away one of these each
                  // and get Unknown.
                  f.reportsFrames = false;
                  f.reparented = false;
              }),
         FrameSource::None},
        {"the same, the window not on screen",
         with(framed,
              [](FrameFacts &f) {
                  f.reportsFrames = false;
                  f.reparented = false;
                  f.viewable = false;
              }),
         FrameSource::Unknown},
        {"the same, maximised",
         with(framed,
              [](FrameFacts &f) {
                  f.reportsFrames = false;
                  f.reparented = false;
                  f.inNormalState = false;
              }),
         FrameSource::Unknown},
    };
    for (const FrameCase &c : cases)
        EXPECT_EQ(platform::frameSource(c.facts), c.expected) << c.name;
}

// The frame sequences below replay what window managers have been seen to
// do, one step at a time, on one window of the program.

using platform::FrameExpectation;
using platform::FrameMemory;
using platform::WindowManagerClues;
using platform::WindowManagerInfo;
using Way = FrameExpectation::Way;
using std::chrono::milliseconds;

// The four margins all differ, so a mismatch shows which frame was taken. Undecorated is a known
// frame of zero width, not the absence of an answer, which the steps write as std::nullopt.
const QMargins Normal(4, 24, 4, 4);
const QMargins Maximised(0, 20, 0, 0);
const QMargins Undecorated(0, 0, 0, 0);
const QMargins OfFrameWindow(2, 18, 2, 2);

// Two managers made here differ in their check window alone, so that is all the memory has to tell
// them apart by.
WindowManagerInfo conventional(platform::WindowId check)
{
    return {true, check, true, true};
}

// The window as the window server shows it, in its frame.
FrameFacts framed(std::optional<QMargins> extents, bool normalState = true)
{
    // Nothing is said here about the window manager: the replay passes it to look() as a separate
    // argument.
    FrameFacts facts;
    facts.reparented = true;
    facts.viewable = true;
    facts.inNormalState = normalState;
    facts.extents = extents;
    return facts;
}

// On the root window, mapped, with whatever extents were left on it.
FrameFacts unframed(std::optional<QMargins> leftOver)
{
    FrameFacts facts;
    facts.viewable = true;
    facts.extents = leftOver;
    return facts;
}

// The window manager found now.
struct Manager
{
    // This changes only what later steps pass to the memory; the memory itself is not told at this
    // point.
    WindowManagerInfo info;
};
// _NET_WM_STATE written; whether a look is due once the wait is over.
struct StateWritten
{
    bool outOfNormalToToolkit;
    // Compared with what stateWritten() returns.
    bool awaitsExtents;
};
struct ExtentsAnnounced
{};
struct Wait
{
    // Added to the replay's own clock, so no test really sleeps.
    milliseconds time;
};
// A look at the window, and the frame it is to believe.
struct Look
{
    FrameFacts facts;
    // Empty when the look must not believe any frame yet.
    std::optional<QMargins> believed;
};
// The window is about to be shown again.
struct Expect
{
    Way way;
    // Left at zero for the ways Unknown and Ask, where the expectation's margins must be zero too.
    QMargins margins = {};
};
struct Answered
{
    QMargins margins;
};
using FrameStep =
    std::variant<Manager, StateWritten, ExtentsAnnounced, Wait, Look, Expect, Answered>;

struct FrameSequence
{
    std::string name;
    std::vector<FrameStep> steps;
};

// Plays the steps of one sequence against one FrameMemory, with one call operator for each
// alternative of FrameStep. A new kind of step needs its own operator, or std::visit does not
// compile. The memory, the current manager and the clock carry over from step to step, so the
// order of the steps is part of each case.
class FrameReplay
{
public:
    explicit FrameReplay(const std::string &name) : m_name(name) {}

    void operator()(const Manager &step) { m_manager = step.info; }
    void operator()(const StateWritten &step)
    {
        // The replay's time is handed over with the state, and later looks are measured against it
        // by the same clock.
        EXPECT_EQ(m_memory.stateWritten(Window, step.outOfNormalToToolkit, m_now),
                  step.awaitsExtents)
            << where();
    }
    void operator()(const ExtentsAnnounced &) { m_memory.extentsAnnounced(Window); }
    void operator()(const Wait &step) { m_now += step.time; }
    void operator()(const Look &step)
    {
        // The callback stands for measuring the frame window. Its margins are used nowhere else,
        // so a look that yields OfFrameWindow must have got them from there.
        const auto believed = m_memory.look(Window, m_manager, step.facts, m_now,
                                            [] { return std::optional(OfFrameWindow); });
        EXPECT_EQ(believed, step.believed) << where();
    }
    void operator()(const Expect &step)
    {
        const FrameExpectation expectation = m_memory.expected(Window, m_manager);
        EXPECT_EQ(int(expectation.way), int(step.way)) << where();
        EXPECT_EQ(expectation.margins, step.margins) << where();
    }
    void operator()(const Answered &step) { m_memory.answered(m_manager, step.margins); }

    void run(const std::vector<FrameStep> &steps)
    {
        // The counter is a member so that where() can name the failing step, counted from one. The
        // visitor is passed as *this, not as a copy, which keeps the changes made by earlier
        // steps.
        for (m_step = 0; m_step < steps.size(); ++m_step)
            std::visit(*this, steps[m_step]);
    }

private:
    // All the steps concern this one window, so what is remembered for a window is always asked
    // about the same one.
    static constexpr platform::WindowId Window = 0x1c00007;

    std::string where() const { return m_name + ", step " + std::to_string(m_step + 1); }

    std::string m_name;
    size_t m_step = 0;
    FrameMemory m_memory;
    WindowManagerInfo m_manager;
    // Moved on by the Wait steps alone.
    FrameMemory::Time m_now;
};

const WindowManagerInfo openbox = conventional(0x600001);
// The same kind of manager with another check window, as after a restart.
const WindowManagerInfo openboxAgain = conventional(0x800001);

void replay(const std::vector<FrameSequence> &sequences)
{
    // A new replay for each sequence, so that nothing remembered in one can help the next.
    for (const FrameSequence &sequence : sequences)
        FrameReplay(sequence.name).run(sequence.steps);
}

TEST(FrameDecision, AfterAStateOfAnotherFrameBelievesOnlyTheNormalFrameAnnounced)
{
    const WindowManagerInfo mutter = conventional(0x400001);
    // Far shorter than the wait for new extents, so the looks after it still fall within that
    // wait.
    const milliseconds check(10);
    // In the second sequence the same extents are refused 400 ms after the state was written and
    // believed at 500 ms, so the limit must lie between the two. In the third, the toolkit reports
    // no change from normal, yet extents are awaited because an earlier look saw the window out of
    // its normal state. The first sequence has the opposite: the last look saw a normal window, so
    // the same StateWritten awaits nothing.
    replay({
        {"openbox writes the normal state before the normal frame's extents",
         {Manager{openbox}, Look{framed(Normal), Normal},
          // Maximised: the toolkit still has the window as normal.
          StateWritten{false, false}, Wait{check}, Look{framed(Maximised, false), std::nullopt},
          // Un-maximised: the state says normal, the extents are the old.
          StateWritten{true, true}, Wait{check}, Look{framed(Maximised), std::nullopt},
          ExtentsAnnounced{}, Wait{check}, Look{framed(Normal), Normal}}},
        {"a window manager that announces no new extents is believed after the wait",
         {Manager{openbox}, StateWritten{true, true}, Wait{milliseconds(400)},
          Look{framed(Normal), std::nullopt}, Wait{milliseconds(100)},
          Look{framed(Normal), Normal}}},
        {"maximised on the server while the toolkit has it as normal",
         {Manager{openbox}, Look{framed(Maximised, false), std::nullopt}, StateWritten{false, true},
          Look{framed(Maximised), std::nullopt}, ExtentsAnnounced{}, Look{framed(Normal), Normal}}},
        {"mutter frames a window started maximised with an empty state first",
         {Manager{mutter}, Look{unframed(std::nullopt), std::nullopt},
          // The toolkit asked for the maximised state, mutter wrote none.
          StateWritten{true, true}, Look{framed(std::nullopt), std::nullopt},
          Look{framed(Normal), std::nullopt}, ExtentsAnnounced{}, Look{framed(Normal), Normal},
          // Then maximises it, and un-maximises it later.
          StateWritten{true, true}, Look{framed(Maximised, false), std::nullopt},
          StateWritten{true, true}, Look{framed(Maximised), std::nullopt}, ExtentsAnnounced{},
          Look{framed(Normal), Normal}, Expect{Way::RememberedForWindow, Normal}}},
        {"not yet framed: the extents of an earlier showing",
         {Manager{openbox}, Look{unframed(Normal), std::nullopt}, Look{framed(Normal), Normal}}},
    });
}

TEST(FrameDecision, BelievesNoFrameOfAnEarlierWindowManager)
{
    // With no check window and no reported frames, a look under this manager ignores extents left
    // on the window: it takes the frame window's margins when the window is reparented, and zero
    // when it is not.
    const WindowManagerInfo stalled = {true, 0, false, false};
    const WindowManagerInfo none;
    // In the second sequence an undecorated frame leads to Ask, whereas a frame with real margins
    // leads to RememberedForWindow. The zero answer given under one manager is not passed on to
    // openboxAgain, which must be asked itself. The third sequence shows that changing managers
    // does not erase what was remembered: when openbox comes back with its old check window, its
    // Normal frame is expected again.
    replay({
        {"a dead window manager's extents left on the window",
         {Manager{openbox}, Look{framed(Normal), Normal}, Expect{Way::RememberedForWindow, Normal},
          Manager{none}, Look{unframed(Normal), Undecorated}, Expect{Way::Unknown},
          // Another one, of no conventions, finds them left over as well.
          Manager{stalled}, Look{framed(Normal), OfFrameWindow}, Expect{Way::Unknown}}},
        {"the slow take-over: a zero frame measured while the newcomer has no check window",
         {Manager{openbox}, Look{framed(Normal), Normal}, Manager{stalled},
          Look{unframed(Normal), Undecorated}, Expect{Way::Unknown},
          // Gone before it framed anything: no window manager for a moment.
          Manager{none}, Expect{Way::Remembered, Undecorated},
          // Openbox without decorations takes over: its frame of nothing is
          // not kept for the window, which asks again the next time.
          Manager{conventional(0x700001)}, Look{framed(Undecorated), Undecorated}, Expect{Way::Ask},
          Answered{Undecorated}, Manager{openboxAgain}, Expect{Way::Ask},
          Look{framed(Normal), Normal}, Expect{Way::RememberedForWindow, Normal}}},
        {"a frame remembered under one window manager is not expected under the next",
         {Manager{openbox}, Look{framed(Normal), Normal}, Manager{openboxAgain}, Expect{Way::Ask},
          Manager{openbox}, Expect{Way::RememberedForWindow, Normal}}},
    });
}

TEST(FrameDecision, KnowsTheWindowManagerByItsCheckWindowNamingItself)
{
    struct Case
    {
        std::string name;
        WindowManagerClues clues;
        WindowManagerInfo expected;
    };
    // A check window counts only if the window it names is itself. When it names check + 1 or
    // nothing, the manager still runs but gets check 0, and the clues about frames, though true,
    // are dropped. Two zeros agree with each other and yet name no window, so they do not count
    // either.
    const platform::WindowId check = 0x600001;
    const Case cases[] = {
        {"following the conventions", {true, check, check, true, true}, {true, check, true, true}},
        {"listing no frame requests",
         {true, check, check, true, false},
         {true, check, true, false}},
        {"dead, its property left on the root", {false, check, std::nullopt, true, true}, {}},
        {"dead, another without conventions redirecting",
         {true, check, std::nullopt, true, true},
         {true, 0, false, false}},
        {"a check window naming another", {true, check, check + 1, true, true}, {true, 0}},
        {"none named", {true, std::nullopt, std::nullopt, true, true}, {true, 0}},
        {"named none", {true, 0, 0, true, true}, {true, 0}},
    };
    for (const Case &c : cases) {
        // The fields are compared one by one, so that a failure tells which of them is wrong.
        const WindowManagerInfo found = platform::identify(c.clues);
        EXPECT_EQ(found.runs, c.expected.runs) << c.name;
        EXPECT_EQ(found.check, c.expected.check) << c.name;
        EXPECT_EQ(found.reportsFrames, c.expected.reportsFrames) << c.name;
        EXPECT_EQ(found.answersFrameRequests, c.expected.answersFrameRequests) << c.name;
    }
}

TEST(FrameDecision, ForgetsTheWindowManagerWhenItsCheckWindowGoesOrItsNamesChange)
{
    // Two things are followed here: whether the manager is known, which ends with its check window
    // or with changed announcements, and the guessed check window, which outlives the loss of the
    // check window.
    platform::WindowManagerMemory memory;
    const WindowManagerInfo openbox = conventional(0x600001);
    EXPECT_FALSE(memory.known());
    memory.found(WindowManagerInfo{true, 0, false, false});
    EXPECT_EQ(memory.guessedCheck(), 0u) << "one of no conventions leaves no guess";
    memory.found(openbox);
    memory.keep(openbox);
    EXPECT_EQ(memory.guessedCheck(), openbox.check);
    memory.windowDestroyed(0x1c00007);
    // Stops here on failure, since the expectation after the next call would otherwise pass for a
    // manager already forgotten.
    ASSERT_TRUE(memory.known()) << "another window's end";
    memory.windowDestroyed(openbox.check);
    EXPECT_FALSE(memory.known());
    EXPECT_EQ(memory.guessedCheck(), openbox.check) << "the next one is asked about it first";
    // Kept anew because the destroyed window has just cleared it; without this the last
    // expectation would hold whatever announcementsChanged() did.
    memory.keep(openbox);
    memory.announcementsChanged();
    EXPECT_FALSE(memory.known());
}
} // namespace
