// The panel's rules that do not draw: section rows with their colour roles and actions, counts,
// summaries, rail colours, readouts, the status-line precedence, satellites, paging and the carry
// of scroll deltas.
#include <gtest/gtest.h>

#include "tests/VornCore/tollo/TolloBuild.h"

#include "VornCore/tollo/PanelPaging.h"
#include "VornCore/tollo/PanelRows.h"
#include "VornCore/tollo/PanelTexts.h"

namespace vorn::Tollo {
namespace {

// A fixed "now", so ages and staleness come out the same on every run.
constexpr double kNow = 1'800'000'000;

// A channel without a last activity time is still known; the two are independent.
Channel known(std::string name, std::optional<double> lastAt = std::nullopt) {
    Channel c;
    c.name = std::move(name);
    c.known = true;
    c.lastAt = lastAt;
    return c;
}

// The channels go in as stale, dark, fresh and come out as fresh, stale, dark, so the rows are
// sorted and the input order doesn't matter.
TEST(TolloPanelRows, ChannelRows) {
    Snapshot s;
    // 7 × 86400 = 604800 seconds. The stale channel below is one second older, which puts the two
    // on either side of the limit.
    Channel fresh = known("ops", kNow - 604800);
    fresh.listeners = {build::listener("a", "held"), build::listener("b", "?")};
    fresh.lastSeq = 42;
    // Two entries, so that the row has to pick the later one. It shows the actor without its
    // "agent:" prefix.
    fresh.recent = {{41, "note", "agent:x", "old"}, {42, "note", "agent:builder", "build green"}};
    fresh.requests = {build::request("r", "t")};
    Channel stale = known("quiet", kNow - 604801);
    stale.listeners = {build::listener("a", "gone")};
    stale.decisions = {build::decision("n", "t"), build::decision("m", "t")};
    stale.claims = {build::claim("c", "h", "conflict")};
    Channel dark;
    dark.name = "dark";
    s.channels = {stale, dark, fresh};

    const auto wide = rows(Section::channels, s, true, kNow);
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_EQ(wide[0], (Row{{"OPS", "7D", "42", "1 HELD \u00b7 1 DEAF", "1", "builder: build green"},
                            {Role::accent1, Role::text, Role::text, Role::text, Role::text, Role::text},
                            {RowAction::Kind::drill, "ops", 0}}))
        << "exactly 7 days is not stale";
    // The number is the channel's attention count: two open decisions and one conflicting claim
    // make 3.
    EXPECT_EQ(wide[1].cells[0], "\u26a13 QUIET");
    EXPECT_EQ(wide[1].colours[0], Role::amber) << "attention wins over staleness";
    EXPECT_EQ(wide[1].colours[1], Role::dim);
    EXPECT_EQ(wide[1].cells[3], "1 DEAF");
    EXPECT_EQ(wide[1].colours[3], Role::amber) << "deaf-only listening stays amber when stale";
    EXPECT_EQ(wide[1].cells[4], "\u2014");
    EXPECT_EQ(wide[1].colours[4], Role::dim);
    // A channel that did not answer shows question marks, never zeros, in the alert colour
    // throughout. Its action opens the web console, whereas known channels drill down.
    EXPECT_EQ(wide[2], (Row{{"DARK", "?", "?", "UNKNOWN", "?", "did not answer"},
                            std::vector<Role>(6, Role::alert),
                            {RowAction::Kind::web, "dark", 0}}));
    // The narrow form drops the sequence number and the request count, so column indices differ
    // between the two widths.
    const auto narrow = rows(Section::channels, s, false, kNow);
    EXPECT_EQ(narrow[0].cells, (std::vector<std::string>{"OPS", "7D", "1 HELD \u00b7 1 DEAF", "builder: build green"}));

    // Counterpart to the amber case above: here someone is listening, so staleness dims the cell.
    Channel heldStale = known("h", kNow - 700000);
    heldStale.listeners = {build::listener("a", "held")};
    s.channels = {heldStale};
    EXPECT_EQ(rows(Section::channels, s, true, kNow)[0].colours[3], Role::dim);
}

// Channels are listed as b, a on purpose: a section that merely walks the snapshot would give a
// different order.
TEST(TolloPanelRows, ListenLedgerRequestsRoster) {
    Snapshot s;
    Channel a = known("a");
    a.listeners = {build::listener("agent:x", "held", 30)};
    a.seats = {build::seatRow("agent:y", "blocked", "db lock", true)};
    a.claims = {build::claim("z1", "h", "stalled"), build::claim("m", "h", "Conflict"), build::claim("k", "h", "held", "n")};
    a.requests = {build::request("r1", "disk", 2), build::request("r2", "cpu")};
    Channel b = known("b");
    b.claims = {build::claim("q", "h", "conflict"), build::claim("a1", "h", "stalled")};
    s.channels = {b, a};
    s.identity = "me";
    s.actors = std::vector<Actor>{{"zed", "agent", {"x"}}, {"bob", "agent", {}}, {"me", "human", {"release", "ops"}}};

    const auto listen = rows(Section::listen, s, true, kNow);
    ASSERT_EQ(listen.size(), 2u);
    // Listening and seat status come from different lists and are joined per actor. "agent:x" has
    // a post but no status, so it can drill into a channel; "agent:y" has only a status, marked
    // old, and gets no action.
    EXPECT_EQ(listen[0].cells, (std::vector<std::string>{"agent:x", "1 HELD", "#a 30S", "\u2014"}));
    EXPECT_EQ(listen[0].action, (RowAction{RowAction::Kind::drill, "a", 0}));
    EXPECT_EQ(listen[1].cells, (std::vector<std::string>{"agent:y", "\u2014", "\u2014", "BLOCKED (OLD) \u00b7 db lock"}));
    EXPECT_EQ(listen[1].colours, (std::vector<Role>{Role::accent1, Role::dim, Role::dim, Role::amber}));
    EXPECT_EQ(listen[1].action.kind, RowAction::Kind::none);

    // Each row is reduced to claim and channel to make the order readable. Conflicts come first,
    // then stalled claims, then the rest. Within a rank the channel counts before the claim name,
    // so z1 in a precedes a1 in b.
    std::vector<std::string> ledger;
    for (const auto& r : rows(Section::ledger, s, true, kNow)) ledger.push_back(r.cells[0] + " " + r.cells[3]);
    EXPECT_EQ(ledger, (std::vector<std::string>{"q #b", "z1 #a", "a1 #b", "k #a", "m #a"}));
    const auto ledgerRows = rows(Section::ledger, s, true, kNow);
    // The state is matched with its exact case, so "Conflict" is treated as an unrecognised state:
    // it neither joins q at the top nor gets a warning colour.
    EXPECT_EQ(ledgerRows[4].colours[2], Role::dim) << "Conflict in another case ranks last";
    EXPECT_EQ(ledgerRows[3].colours, (std::vector<Role>{Role::accent1, Role::text, Role::primary, Role::text, Role::text}));
    EXPECT_EQ(rows(Section::ledger, s, false, kNow)[0].cells.size(), 3u);

    const auto requests = rows(Section::requests, s, true, kNow);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].cells, (std::vector<std::string>{"r1", "disk", "2", "#a"}));
    // The second request has no value for this column, so the cell is dimmed.
    EXPECT_EQ(requests[1].colours[2], Role::dim);
    EXPECT_EQ(rows(Section::requests, s, false, kNow)[0].cells.size(), 2u);

    const auto roster = rows(Section::roster, s, true, kNow);
    ASSERT_EQ(roster.size(), 3u);
    // The console's own identity moves to the top although it was added last, and carries a
    // marker. An actor with no authorities reads "converse only", dimmed.
    EXPECT_EQ(roster[0], (Row{{"me  \u2190 THIS CONSOLE", "HUMAN", "release \u00b7 ops"},
                              {Role::primary, Role::accent3, Role::text},
                              {}}));
    EXPECT_EQ(roster[1].cells[0], "zed");
    EXPECT_EQ(roster[2].cells[2], "converse only");
    EXPECT_EQ(roster[2].colours[2], Role::dim);
    // Needs have no table rows; they are delivered through needsEntries, tested further down.
    EXPECT_TRUE(rows(Section::needs, s, true, kNow).empty());
}

// An empty snapshot separates "none" from "not known": there are 0 channels, but the actor list
// was never read, so the roster count is a question mark and the authority line says UNKNOWN.
TEST(TolloPanelRows, CountsSummariesAndRail) {
    Snapshot s;
    EXPECT_EQ(count(Section::channels, s), "0");
    EXPECT_EQ(summary(Section::channels, s, kNow), "0 ACTIVE \u00b7 1H");
    EXPECT_EQ(count(Section::roster, s), "?");
    EXPECT_EQ(summary(Section::needs, s, kNow), "UNKNOWN HOLDS NO AUTHORITY \u00b7 ANSWER IN AN AGENT SESSION");
    EXPECT_EQ(blockColour(Section::needs, s), Role::band);
    // Activity counts within the last hour, limit excluded: 3599 s is active, 3600 s is not, and a
    // channel without a time isn't either.
    s.channels = {known("a", kNow - 3599), known("b", kNow - 3600), known("c")};
    s.channels[0].listeners = {build::listener("x", "held"), build::listener("y", "?"), build::listener("z", "?")};
    s.unknownChannels = {"d"};
    s.authorities = {"release", "ops"};
    EXPECT_EQ(summary(Section::channels, s, kNow), "1 ACTIVE \u00b7 1H \u00b7 1 UNKNOWN");
    // Held posts over all posts: one held and two deaf make 1/3.
    EXPECT_EQ(count(Section::listen, s), "1/3");
    EXPECT_EQ(summary(Section::listen, s, kNow), "1 HELD \u00b7 2 DEAF \u00b7 LISTENING \u2260 ONLINE");
    EXPECT_EQ(summary(Section::needs, s, kNow), "YOU ZIRE RELEASE \u00b7 OPS");
    // Zero needs with a question mark, because channel "d" did not answer and may hide some. The
    // block turns amber for the same reason.
    EXPECT_EQ(count(Section::needs, s), "0?");
    EXPECT_EQ(blockColour(Section::needs, s), Role::amber);
    // With no channel answering at all, the needs block goes from amber to alert, while the
    // requests block keeps its ordinary colour.
    for (auto& c : s.channels) c.known = false;
    EXPECT_EQ(blockColour(Section::needs, s), Role::alert) << "blackout";
    EXPECT_EQ(blockColour(Section::requests, s), Role::accent0);

    // Nobody listening at all is neutral and dim; deaf posts with none held are a warning; one
    // held post is enough for the normal colour.
    EXPECT_EQ(listening(0, 0), std::make_pair(std::string("\u2014"), Role::dim));
    EXPECT_EQ(listening(0, 2), std::make_pair(std::string("2 DEAF"), Role::amber));
    EXPECT_EQ(listening(3, 1), std::make_pair(std::string("3 HELD \u00b7 1 DEAF"), Role::text));
    // The last section wraps round to the first.
    EXPECT_EQ(nextSection(Section::roster), Section::needs);
    EXPECT_EQ(sectionFromRaw("needs"), std::nullopt) << "raw values are upper case";
}

// Both texts pick one message when several conditions hold, so each case sets more than one at a
// time. In the header, hailing beats stale. A satellite list that is unset reads as unknown, an
// empty one as 0.
TEST(TolloPanelTexts, HeaderAndStatusLinePrecedence) {
    Snapshot s;
    s.asOf = kNow;
    EXPECT_EQ(headerText(nullptr, false, false, ""), "TOLLO HUB  \u00b7  STANDING BY");
    EXPECT_EQ(headerText(&s, true, true, "08:00"), "UNKNOWN  \u00b7  SATELLITES UNKNOWN  \u00b7  HAILING\u2026");
    s.satellites = std::vector<Satellite>{};
    EXPECT_EQ(headerText(&s, false, true, "08:00"), "UNKNOWN  \u00b7  0 SATELLITES  \u00b7  STALE \u00b7 LAST READ 08:00");
    EXPECT_EQ(headerText(&s, false, false, "08:00"), "UNKNOWN  \u00b7  0 SATELLITES  \u00b7  SYNC 08:00");
    // The limit is 180 seconds and is itself still fresh.
    EXPECT_FALSE(panelStale(&s, kNow + 180));
    EXPECT_TRUE(panelStale(&s, kNow + 181));

    const Failure withFix{"poll failed (exit 3)", "hub down", std::string("tollo login")};
    const Failure noFix{"poll failed (exit 3)", "hub down", std::nullopt};
    const std::optional<std::string> copied = "tollo decide --nonce n --choice a --channel ops";
    // From here each call adds a stronger condition: nothing, a copied command, a stale read, a
    // failed poll, and last a snapshot in which no channel answered. Each one hides those before
    // it. A failure shows its fix when it has one, otherwise its detail.
    EXPECT_EQ(statusLine(s, nullptr, false, std::nullopt, "08:00"), std::nullopt);
    EXPECT_EQ(statusLine(s, nullptr, false, copied, "08:00")->first,
              "COPIED \u2014 RUN IT IN AN AGENT SESSION:  tollo decide --nonce n --choice a --channel ops");
    EXPECT_EQ(*statusLine(s, nullptr, true, copied, "08:00"),
              std::make_pair(std::string("STALE \u2014 NO FRESH READ SINCE 08:00"), Role::amber));
    EXPECT_EQ(statusLine(s, &withFix, true, copied, "08:00")->first,
              "LAST POLL FAILED \u2014 poll failed (exit 3) \u00b7 tollo login");
    EXPECT_EQ(statusLine(s, &noFix, true, copied, "08:00")->first, "LAST POLL FAILED \u2014 poll failed (exit 3) \u00b7 hub down");
    s.channels = {build::channel("dark", false)};
    EXPECT_EQ(*statusLine(s, &withFix, true, copied, "08:00"),
              std::make_pair(std::string("NO CHANNEL ANSWERED \u2014 THIS IS NOT AN ALL-CLEAR"), Role::alert));
}

// With no channel answering, the needs readout shows a warning sign in place of a number, so that
// it can't be mistaken for zero.
TEST(TolloPanelTexts, ReadoutsSatellitesAndNeedsEntries) {
    Snapshot s;
    s.channels = {build::channel("dark", false)};
    s.unknownChannels = {"dark"};
    auto r = readouts(s);
    EXPECT_EQ(r[0].value, "\u26a0");
    EXPECT_EQ(r[0].labelColour, Role::alert);
    EXPECT_EQ(r[1].label, "CHANNELS \u00b7 1 UNKNOWN");
    EXPECT_EQ(r[1].labelColour, Role::amber);
    EXPECT_EQ(r[3].section, Section::requests);

    // The last non-empty part between "@" signs is taken: "vorn@" falls back to "vorn", and an
    // empty name gives nothing.
    EXPECT_EQ(consoleHost("vorn@a@studio"), "studio");
    EXPECT_EQ(consoleHost("studio"), "studio");
    EXPECT_EQ(consoleHost("vorn@"), "vorn");
    EXPECT_EQ(consoleHost(""), std::nullopt);
    const Satellite sat{"s", "studio", kNow - 120, "1.4.2+g7ab"};
    // The flag adds the part of the version after "+"; 120 seconds show as 2M.
    EXPECT_EQ(satelliteLabel(sat, kNow, true), "STUDIO \u00b7 2M \u00b7 g7ab");
    EXPECT_EQ(satelliteLabel(sat, kNow, false), "STUDIO \u00b7 2M");

    Snapshot n;
    Channel a = known("a");
    a.seats = {build::seatRow("carl", "blocked")};
    a.decisions = {build::decision("d", "Decide", {"x"})};
    Channel dark;
    dark.name = "dark";
    n.channels = {a, dark};
    // Entries are either a need or a channel that did not answer. The silent channel stands
    // between the decision and the blocked seat: below what has to be answered, above what is
    // merely stuck.
    const auto entries = needsEntries(n);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(std::get<Need>(entries[0]).title, "Decide");
    EXPECT_EQ(std::get<Channel>(entries[1]).name, "dark");
    EXPECT_EQ(std::get<Need>(entries[2]).kind, Need::Kind::blocked);
}

// The number visible is room divided by row height, rounded down but at least 1: 229 / 46 gives 4,
// and 10 / 22 still gives 1. The stored start is clamped so the last page stays full: 10 − 4 = 6
// instead of 9. The counter tells how many rows lie above and below, here 4 and 10 − 4 − 4 = 2.
TEST(TolloPanelPaging, PagesAndCounters) {
    const struct {
        int64_t count;
        double room, rowH;
        int64_t stored, start, visible;
        const char* counter;
    } cases[] = {
        {10, 184, 46, 9, 6, 4, "\u25b2 6   "},
        {10, 229, 46, 4, 4, 4, "\u25b2 4   \u25bc 2"},
        {30, 220, 22, 25, 20, 10, "\u25b2 20   "},
        {3, 220, 22, 9, 0, 10, ""},
        {0, 220, 22, 4, 0, 10, ""},
        {5, 10, 22, 0, 0, 1, "\u25bc 4"},
    };
    for (const auto& c : cases) {
        const Page p = page(c.count, c.room, c.rowH, c.stored);
        EXPECT_EQ(p.start, c.start) << c.count << "/" << c.room;
        EXPECT_EQ(p.visible, c.visible);
        // A missing counter is compared as an empty text, which the rows with everything visible
        // expect.
        EXPECT_EQ(p.counter ? p.counterText() : "", c.counter);
    }
    EXPECT_FALSE(page(4, 184, 46, 0).counter) << "exactly enough room: no counter";
}

// Precise deltas add up until they fill a row: 10 is less than 22 and is carried, then 10 + 15 =
// 25 makes one step and leaves 3. The carry must be passed back in, or slow scrolling would never
// move.
TEST(TolloPanelPaging, ScrollCarry) {
    auto step = scroll(0, 10, true, 22, 5);
    EXPECT_EQ(step.offset, 5);
    EXPECT_DOUBLE_EQ(step.carry, 10);
    EXPECT_EQ(step.steps, 0);
    step = scroll(step.carry, 15, true, 22, 5);
    EXPECT_EQ(step.offset, 4) << "scrolling up moves towards the first row";
    EXPECT_DOUBLE_EQ(step.carry, 3);
    // Without precision a delta of 1 is a whole step, whatever the row height of 46.
    step = scroll(0, -1, false, 46, 0);
    EXPECT_EQ(step.offset, 1) << "one notch down: one entry further";
    step = scroll(0, 1, false, 46, 0);
    EXPECT_EQ(step.offset, 0) << "never above the first row";
    // The step is still reported although the offset was stopped at 0.
    EXPECT_EQ(step.steps, 1);
}

}  // namespace
}  // namespace vorn::Tollo
