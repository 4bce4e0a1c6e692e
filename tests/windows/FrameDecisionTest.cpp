// Which frame to believe, and which place of a window put right, from what
// the window server shows: after state changes, before extents are
// announced, after a window manager dies, returns or takes over slowly.

#include "FrameDecision.h"
#include "PlacementDecision.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace platform {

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

FrameFacts with(FrameFacts facts, void (*change)(FrameFacts &))
{
    change(facts);
    return facts;
}

TEST(FrameDecision, BelievesOnlyAFrameTheWindowManagerHasReallyGiven)
{
    const FrameFacts framed = framedByConventions();
    const FrameCase cases[] = {
        {"framed, extents announced", framed, FrameSource::Extents},
        {"the frame of no frame announced",
         with(framed, [](FrameFacts &f) { f.extents = QMargins(); }), FrameSource::Extents},
        {"no window manager", with(framed, [](FrameFacts &f) { f.managerRuns = false; }),
         FrameSource::None},
        {"no window manager, the window unmapped",
         with(framed,
              [](FrameFacts &f) {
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

struct PlaceCase
{
    std::string name;
    std::optional<QRect> before;
    std::optional<QRect> now;
    bool waitOver;
    bool unheeded;
    bool askedHolds;
};

TEST(FrameDecision, AskedPlaceHoldsUntilTheWindowManagerHasCarriedItOutOrMovedTheWindow)
{
    // The program asked for the window at 367,311 400x211, where it was at
    // the place of a frame it no longer has.
    const QRect asked(367, 311, 400, 211);
    const QRect before(368, 331, 398, 186);
    const QRect elsewhere(500, 400, 400, 211);
    const PlaceCase cases[] = {
        {"carried out", before, asked, false, false, false},
        {"carried out, after the wait", before, asked, true, false, false},
        {"nothing done yet", before, before, false, true, true},
        // A window manager that stalls, or the one before it that is gone,
        // has not moved the window: no place on screen was chosen by anyone.
        {"nothing done after the wait", before, before, true, true, true},
        {"moved elsewhere, waiting", before, elsewhere, false, false, true},
        {"moved elsewhere by the window manager or the user", before, elsewhere, true, false,
         false},
        {"where it was unknown, waiting", std::nullopt, before, false, false, true},
        {"where it was unknown, after the wait", std::nullopt, before, true, false, false},
        {"where it is unknown", before, std::nullopt, true, false, true},
        {"already where asked when asked", asked, asked, true, false, false},
    };
    for (const PlaceCase &c : cases) {
        const platform::PlaceAsked place{asked, c.before};
        EXPECT_EQ(platform::unheeded(place, c.now), c.unheeded) << c.name;
        EXPECT_EQ(platform::askedPlaceHolds(place, c.now, c.waitOver), c.askedHolds) << c.name;
    }
}

} // namespace
