// Which place of a window put right counts as the window's, as the window
// manager carries the program's request out, answers it otherwise, ignores
// it, or is replaced by another before it has read it.

#include "PlacementDecision.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

struct PlaceCase
{
    std::string name;
    std::optional<QRect> before;
    std::optional<QRect> now;
    bool waitOver;
    bool unheeded;
    bool askedHolds;
};

TEST(PlacementDecision, AskedPlaceHoldsUntilTheWindowManagerHasCarriedItOutOrMovedTheWindow)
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

// The program asked for the window at Asked; the window server had it at
// Before, the place of a frame it no longer has.
const QRect Asked(367, 311, 400, 211);
const QRect Before(368, 331, 398, 186);
const QRect Elsewhere(500, 400, 400, 211);
const QRect ToolkitPlace(300, 200, 398, 186);
using std::chrono::milliseconds;

// Where the window server has the window now.
struct Server
{
    std::optional<QRect> place;
};
struct Asks
{
    QRect client;
};
// The window is placed to be shown; the correction to ask for again first.
struct Placing
{
    std::optional<QRect> again;
};
struct Configured
{
    QRect told;
    bool synthetic;
};
struct TakenOver
{};
// The frame of the window taken over has been looked at; the place to ask
// the new window manager for once more.
struct AfterTakeOver
{
    std::optional<QRect> again;
};
struct Wait
{
    milliseconds time;
};
struct Awaited
{
    bool awaited;
    // Requests forgotten so far, each of whose questions goes too.
    int forgotten;
};
using PlaceStep =
    std::variant<Server, Asks, Placing, Configured, TakenOver, AfterTakeOver, Wait, Awaited>;

struct PlaceSequence
{
    std::string name;
    std::vector<PlaceStep> steps;
};

class PlaceReplay
{
public:
    explicit PlaceReplay(const std::string &name)
        : m_name(name), m_requests([this](platform::WindowId) { ++m_forgotten; })
    {}

    void operator()(const Server &step) { m_server = step.place; }
    void operator()(const Asks &step) { m_requests.asked(Window, step.client, m_server, m_now); }
    void operator()(const Placing &step)
    {
        EXPECT_EQ(m_requests.placing(Window, where()), step.again) << at();
        m_placedFrom = m_server;
    }
    void operator()(const Configured &step)
    {
        m_requests.configured(Window, step.told, step.synthetic, where());
    }
    void operator()(const TakenOver &) { m_requests.takenOver(Window, ToolkitPlace); }
    void operator()(const AfterTakeOver &step)
    {
        const auto placedFrom = [this] { return m_placedFrom; };
        EXPECT_EQ(m_requests.afterTakeOver(Window, placedFrom, where(), m_now), step.again) << at();
    }
    void operator()(const Wait &step) { m_now += step.time; }
    void operator()(const Awaited &step)
    {
        EXPECT_EQ(m_requests.awaited(Window, where(), m_now), step.awaited) << at();
        EXPECT_EQ(m_forgotten, step.forgotten) << at();
    }

    void run(const std::vector<PlaceStep> &steps)
    {
        for (m_step = 0; m_step < steps.size(); ++m_step)
            std::visit(*this, steps[m_step]);
    }

private:
    static constexpr platform::WindowId Window = 0x1c00007;

    platform::PlacementRequests::Where where()
    {
        return [this] { return m_server; };
    }
    std::string at() const { return m_name + ", step " + std::to_string(m_step + 1); }

    std::string m_name;
    size_t m_step = 0;
    int m_forgotten = 0;
    platform::PlacementRequests m_requests;
    std::optional<QRect> m_server;
    std::optional<QRect> m_placedFrom;
    platform::PlacementRequests::Time m_now;
};

TEST(PlacementDecision, TheAskedPlaceHoldsUntilAnsweredAndIsAskedAgainOfANewcomer)
{
    const milliseconds inTime(500);
    const milliseconds pastTheWait(600);
    const QRect askedWithinFrame(QPoint(4, 24), Asked.size());
    const PlaceSequence sequences[] = {
        {"carried out, told with a synthetic event",
         {Server{Before}, Asks{Asked}, Awaited{true, 0}, Configured{Asked, true},
          Awaited{false, 1}}},
        {"carried out, told with a real event counted within the frame",
         {Server{Before}, Asks{Asked}, Server{Asked}, Configured{askedWithinFrame, false},
          Awaited{false, 1}}},
        {"the window manager's own work before its answer",
         {Server{Before}, Asks{Asked}, Configured{Before, false}, Configured{Before, true},
          Awaited{true, 0}}},
        {"refused: the window manager put the window a place of its own",
         {Server{Before}, Asks{Asked}, Server{Elsewhere}, Wait{inTime}, Awaited{true, 0},
          Wait{pastTheWait}, Awaited{false, 1}, Awaited{false, 1}}},
        {"changed: carried out at another place, told as such",
         {Server{Before}, Asks{Asked}, Configured{Elsewhere, true}, Server{Elsewhere},
          Awaited{true, 0}, Wait{inTime + pastTheWait}, Awaited{false, 1}}},
        {"nothing done: a stalled window manager has moved nothing",
         {Server{Before}, Asks{Asked}, Wait{inTime + pastTheWait}, Awaited{true, 0}}},
        {"a new request in place of the old",
         {Server{Before}, Asks{Elsewhere}, Asks{Asked}, Awaited{true, 1}}},
        {"the slow take-over: sent again to the window manager that takes it over",
         {Server{Before}, Asks{Asked}, Wait{inTime + pastTheWait}, TakenOver{},
          AfterTakeOver{Asked}, AfterTakeOver{std::nullopt}, Server{Elsewhere}, Awaited{true, 0},
          Configured{Asked, true}, Awaited{false, 1}}},
        {"taken over once carried out",
         {Server{Before}, Asks{Asked}, Server{Asked}, TakenOver{}, AfterTakeOver{std::nullopt}}},
        {"a look without a take-over", {Server{Before}, Asks{Asked}, AfterTakeOver{std::nullopt}}},
        {"placed while a window manager stalls: the toolkit's place asked of the next",
         {Server{Before}, Placing{std::nullopt}, Awaited{false, 0}, TakenOver{},
          AfterTakeOver{ToolkitPlace}}},
        {"placed and moved by the window manager that takes it over",
         {Server{Before}, Placing{std::nullopt}, Server{Elsewhere}, TakenOver{},
          AfterTakeOver{std::nullopt}}},
        {"hidden with its correction unheeded: asked for again before it is placed",
         {Server{Before}, Asks{Asked}, Placing{Asked}, Awaited{false, 1}}},
        {"hidden once its correction was carried out",
         {Server{Before}, Asks{Asked}, Server{Asked}, Placing{std::nullopt}}},
    };
    for (const PlaceSequence &sequence : sequences)
        PlaceReplay(sequence.name).run(sequence.steps);
}

} // namespace
