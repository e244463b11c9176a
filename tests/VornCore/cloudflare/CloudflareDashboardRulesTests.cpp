// The dashboard's rules: sections, table rows and columns, counts, summaries, scopes, colour roles,
// rows that fit, the billing meters' levels and columns, and the layout and chart geometry.
#include <gtest/gtest.h>

#include "VornCore/cloudflare/CloudflareDashboard.h"

namespace vorn {
namespace {

using namespace Cloudflare;

// The second origin serves the tunnel links. The other row links checked below use the first.
const Origins origins{"https://dash.cloudflare.com", "https://one.dash.cloudflare.com"};
// Seconds since the epoch. Ages in the sample are written as offsets back from it, so 120 reads as
// 2M and 7200 as 2H.
const double now = 1'791'158'400;

// The gaps are deliberate. Zone z1 has no traffic entry while z3 has one of zeros, and bucket
// "unmeasured" has no size while "small" has 0, so the tests can tell missing from zero. Workers,
// pages and tunnels likewise pair a full entry with a bare one, and the lists are not in display
// order.
Snapshot sample() {
    Snapshot s;
    s.account = Account{"acc", "Relay Works"};
    s.zones = {{"z1", "a.example", "active", "Free Website", false},
               {"z2", "b.example", "pending", "Pro", true},
               {"z3", "c.example", "active", "Free", false}};
    s.zoneTraffic = {{"z2", Totals{500, 4000, 0, 0, 0}}, {"z3", Totals{0, 0, 0, 0, 0}}};
    s.workers = {{"api", now - 120, 1500, 3}, {"cron", std::nullopt, 0, 0}};
    s.pages = {{"blog", {"blog.example"}, "success", now - 7200}, {"draft", {}, std::nullopt, std::nullopt}};
    s.buckets = {{"small", std::nullopt}, {"big", std::nullopt}, {"unmeasured", std::nullopt}};
    s.databases = {{"d1", "main", 100, 12}, {"d2", "empty", 5000, 0}};
    s.namespaces = {{"kv1", "SESSIONS"}};
    s.tunnels = {{"t1", "office", "healthy", 2}, {"t2", "lab", "Healthy", 0}};
    s.usage.r2Bytes = {{"small", 0}, {"big", 2000}};
    s.usage.r2Objects = {{"small", 0}, {"big", 12}};
    s.usage.d1Read = {{"d1", 4000}};
    return s;
}

TEST(CloudflareDashboardRules, SectionsByTheirRawValues) {
    EXPECT_EQ(sectionFromRaw("TUNNELS"), Section::tunnels);
    // Matching is exact, so a different case is refused instead of guessed.
    EXPECT_EQ(sectionFromRaw("Zones"), std::nullopt);
    EXPECT_EQ(sectionFromRaw(""), std::nullopt);
    EXPECT_EQ(nextSection(Section::tunnels), Section::usage);
    // The last section wraps round to the first.
    EXPECT_EQ(nextSection(Section::usage), Section::zones);
    for (Section s : allSections) {
        double total = 0;
        for (const auto& c : columns(s, true)) total += c.fraction;
        // Every section but usage must share out the full width, in both the wide and the narrow
        // form. Usage has no table rows and lays out its meters through meterColumns.
        if (s != Section::usage) {
            EXPECT_NEAR(total, 1.0, 1e-9) << rawValue(s);
        }
        total = 0;
        for (const auto& c : columns(s, false)) total += c.fraction;
        if (s != Section::usage) {
            EXPECT_NEAR(total, 1.0, 1e-9) << rawValue(s);
        }
    }
    // The limit itself counts as wide, and meterColumns below switches at the same 480.
    EXPECT_TRUE(wideTable(480));
    EXPECT_FALSE(wideTable(479.5));
}

TEST(CloudflareDashboardRules, TableRowsPerSection) {
    const Snapshot s = sample();
    // Busiest zone first. z2 has 500 requests, while z1 with no entry and z3 with 0 rank as equal
    // and fall back to name order.
    auto zones = rows(Section::zones, s, true, origins, "acc", now);
    ASSERT_EQ(zones.size(), 3u);
    EXPECT_EQ(zones[0].cells, (std::vector<std::string>{"b.example", "PAUSED", "PRO", "500", "4.0 KB"}));
    EXPECT_EQ(zones[0].roles[1], Role::amber) << "paused whatever its status";
    EXPECT_EQ(zones[1].cells[0], "a.example") << "equal requests keep the name order";
    EXPECT_EQ(zones[1].cells[3], "\u2014") << "no traffic entry";
    EXPECT_EQ(zones[2].cells[3], "0");
    EXPECT_EQ(zones[0].url, "https://dash.cloudflare.com/acc/b.example");
    auto narrow = rows(Section::zones, s, false, origins, "acc", now);
    // The narrow form drops the plan and the traffic volume but keeps the requests.
    EXPECT_EQ(narrow[0].cells, (std::vector<std::string>{"b.example", "PAUSED", "500"}));

    auto workers = rows(Section::workers, s, true, origins, "acc", now);
    EXPECT_EQ(workers[0].cells, (std::vector<std::string>{"api", "1.5K", "3", "2M"}));
    // Errors are amber when there are some and dim at 0, so a healthy worker does not draw the
    // eye.
    EXPECT_EQ(workers[0].roles[2], Role::amber);
    EXPECT_EQ(workers[1].cells[2], "0");
    EXPECT_EQ(workers[1].roles[2], Role::dim);
    EXPECT_EQ(workers[1].roles[1], Role::dim);

    auto pages = rows(Section::pages, s, true, origins, "acc", now);
    // No domain, status or time: each gap becomes a dash and the row keeps its four cells.
    EXPECT_EQ(pages[1].cells, (std::vector<std::string>{"draft", "\u2014", "\u2014", "\u2014"}));
    EXPECT_EQ(pages[1].roles[2], Role::amber) << "no status: amber";
    EXPECT_EQ(pages[0].roles[2], Role::primary);

    auto storage = rows(Section::storage, s, true, origins, "acc", now);
    // Kinds come in a fixed order, R2, D1, KV, and within a kind the largest is first. A bucket
    // without a size sorts after one measured at 0.
    ASSERT_EQ(storage.size(), 6u);
    std::vector<std::string> kinds, names;
    for (const auto& r : storage) {
        kinds.push_back(r.cells[0]);
        names.push_back(r.cells[1]);
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"R2", "R2", "R2", "D1", "D1", "KV"}));
    EXPECT_EQ(names, (std::vector<std::string>{"big", "small", "unmeasured", "empty", "main", "SESSIONS"}));
    EXPECT_EQ(storage[1].cells[2], "0 B") << "an entry of 0 shows a size";
    EXPECT_EQ(storage[1].roles[2], Role::text);
    EXPECT_EQ(storage[1].cells[3], "\u2014") << "no objects: a dash";
    EXPECT_EQ(storage[1].roles[3], Role::dim);
    EXPECT_EQ(storage[2].cells[2], "\u2014");
    EXPECT_EQ(storage[3].cells[3], "\u2014") << "no tables";
    EXPECT_EQ(storage[4].cells[3], "12 TBL");
    EXPECT_EQ(storage[4].cells[4], "4K");
    // A namespace has just a kind and a name. The dashes keep its cell count equal to that of the
    // other kinds, so the columns line up.
    EXPECT_EQ(storage[5].cells, (std::vector<std::string>{"KV", "SESSIONS", "\u2014", "\u2014", "\u2014", "\u2014"}));
    EXPECT_EQ(storage[5].url, "https://dash.cloudflare.com/acc/workers/kv/namespaces/kv1");
    EXPECT_EQ(storage[4].url, "https://dash.cloudflare.com/acc/workers/d1/databases/d1");
    EXPECT_EQ(rows(Section::storage, s, false, origins, "acc", now)[0].cells.size(), 4u);

    auto tunnels = rows(Section::tunnels, s, true, origins, "acc", now);
    // Index 1 is "lab" with status "Healthy". Its colour ignores case, but the count in the next
    // test does not.
    EXPECT_EQ(tunnels[1].roles[1], Role::primary) << "the status colour ignores case";
    EXPECT_EQ(tunnels[1].roles[2], Role::dim);
    EXPECT_EQ(tunnels[0].url, "https://one.dash.cloudflare.com/acc/networks/tunnels");
    EXPECT_TRUE(rows(Section::usage, s, true, origins, "acc", now).empty());
}

TEST(CloudflareDashboardRules, CountsSummariesScopesAndColours) {
    Snapshot s = sample();
    EXPECT_EQ(count(Section::zones, s), "3");
    EXPECT_EQ(count(Section::storage, s), "6");
    // Healthy tunnels over all tunnels. One short of the total is enough for tunnelTrouble, while
    // 0/0 is no trouble.
    EXPECT_EQ(count(Section::tunnels, s), "1/2") << "Healthy with a capital is not healthy";
    EXPECT_TRUE(tunnelTrouble(s));
    EXPECT_EQ(count(Section::tunnels, Snapshot{}), "0/0");
    EXPECT_FALSE(tunnelTrouble(Snapshot{}));
    EXPECT_EQ(count(Section::usage, s), "$0/MO");
    // The price adds up account and zone plans: 5 + 20 + 0 = 25. The summary names the paid
    // account plan and leaves out the zone plan and the free add-on.
    s.plans.subscriptions = {{"workers_paid", "Workers Paid", "account", std::nullopt, 5, "monthly"},
                             {"pro", "Pro", "zone", "a.example", 20, "monthly"},
                             {"addon", "Add-on", "account", std::nullopt, 0, "monthly"}};
    EXPECT_EQ(count(Section::usage, s), "$25/MO");
    EXPECT_EQ(summary(Section::usage, s, now), "WORKERS PAID");
    EXPECT_EQ(summary(Section::usage, Snapshot{}, now), "FREE PLAN \u00b7 DAILY LIMITS");
    // One meter over its allowance replaces the price in the count, so the more urgent fact is the
    // one shown.
    s.usage.r2ClassA = {{"big", 2'000'000}};
    EXPECT_EQ(count(Section::usage, s), "1 OVER");

    // Requests and errors are summed over all workers: 1500 + 0 and 3 + 0.
    EXPECT_EQ(summary(Section::workers, s, now), "24H \u00b7 1.5K REQ \u00b7 3 ERR");
    // The latest deployment is named. "draft" has no time and cannot be chosen.
    EXPECT_EQ(summary(Section::pages, s, now), "LAST \u00b7 BLOG 2H");
    EXPECT_EQ(summary(Section::pages, Snapshot{}, now), "\u2014");
    EXPECT_EQ(summary(Section::tunnels, s, now), "2 CONNECTORS");
    // The R2 figure comes from the usage entries. The D1 figure is not the sum of the databases'
    // own sizes, which would be 5100 bytes, but 0, because the sample sets no D1 storage usage.
    EXPECT_EQ(summary(Section::storage, s, now), "R2 2.0 KB \u00b7 D1 0 B \u00b7 KV 1");

    // Refusals are keyed by the area that was refused, and each section picks out its own keys:
    // the zones see one of the three, usage reacts to BILLING, and tunnels have none.
    s.denied = {{"ZONE ANALYTICS", "refused"}, {"BILLING", "9109 nope"}, {"OTHER", "x"}};
    EXPECT_EQ(denialLines(Section::zones, s), (std::vector<std::string>{"ZONE ANALYTICS: refused"}));
    EXPECT_TRUE(noAccess(Section::usage, s));
    EXPECT_FALSE(noAccess(Section::tunnels, s));
    auto note = meterNote(s);
    EXPECT_EQ(note.first, "PARTIAL \u2014 BILLING: 9109 nope");
    // A second refusal is joined to the first, so the note lists each area that makes the meters
    // incomplete.
    s.denied["KV ANALYTICS"] = "kv";
    EXPECT_EQ(meterNote(s).first, "PARTIAL \u2014 BILLING: 9109 nope \u00b7 KV ANALYTICS: kv");
    // The second part of the pair is false when nothing was refused.
    EXPECT_FALSE(meterNote(Snapshot{}).second);

    EXPECT_EQ(statusRole("SUCCESS"), Role::primary);
    EXPECT_EQ(statusRole("initializing"), Role::greyBlue);
    EXPECT_EQ(statusRole(""), Role::amber);
    // The block is also drawn before there is a snapshot, so a null pointer must give the normal
    // role.
    EXPECT_EQ(blockRole(Section::usage, nullptr), Role::bandOrAlert);
    Snapshot near;
    near.usage.workersToday = 80000;  // 0.8 of the free day
    EXPECT_EQ(blockRole(Section::usage, &near), Role::amber);
    near.usage.workersToday = 79000;
    EXPECT_EQ(blockRole(Section::usage, &near), Role::bandOrAlert);
    // The same snapshot leaves storage at its own colour: usage levels tint the usage block.
    EXPECT_EQ(blockRole(Section::storage, &near), Role::accent0);
    EXPECT_EQ(moreURL(Section::pages, origins, "acc"), "https://dash.cloudflare.com/acc/workers-and-pages");
    // Although tunnel rows link to the second origin, the more-link of this section goes to the
    // account page.
    EXPECT_EQ(moreURL(Section::tunnels, origins, "acc"), "https://dash.cloudflare.com/acc");
}

TEST(CloudflareDashboardRules, RowsThatFit) {
    struct Case {
        const char* what;
        double room;
        bool denial;
        int rows, shown;
    };
    const Case cases[] = {
        {"three rows on 66 points", 66, false, 3, 3},
        {"four rows: two and a more-line", 66, false, 4, 2},
        {"a denial line takes a row", 66, true, 3, 1},
        {"fit 0", 21, false, 5, 0},
        {"no room at all", -10, false, 2, 0},
        {"no rows", 66, false, 0, 0},
    };
    // A line takes 22 points, so 66 holds three. Four rows give up one line to the more-line and
    // show two. A denial leaves two lines for three rows, of which the more-line takes one.
    // Negative room must give 0, not a negative count.
    for (const auto& c : cases) EXPECT_EQ(rowsShown(100, 100 + c.room, c.denial, c.rows), c.shown) << c.what;
}

TEST(CloudflareDashboardRules, MeterLevelsColumnsAndNotes) {
    auto meter = [](int64_t used, int64_t limit) {
        return Meter{"D1", "ROWS READ", used, limit, "TODAY", Meter::Unit::count, std::nullopt};
    };
    struct Case {
        const char* what;
        Meter m;
        Level level;
        int lit;
        std::string tail;
    };
    const Case cases[] = {
        {"0.79", meter(79, 100), Level::normal, 16, "79%"},
        {"0.8", meter(80, 100), Level::near, 16, "80%"},
        {"full, not over", meter(1000, 1000), Level::near, 20, "100%"},
        {"over", meter(1001, 1000), Level::over, 20, "OVER"},
        {"one of 1000", meter(1, 1000), Level::normal, 1, "0%"},
        {"limit 0, used 0", meter(0, 0), Level::normal, 0, "0%"},
        {"limit 0, used 5", meter(5, 0), Level::over, 20, "OVER"},
    };
    for (const auto& c : cases) {
        // Near begins at exactly 0.8, and over needs more than the limit, so 1000 of 1000 is only
        // near. A limit of 0 must not be divided by: unused is normal, and any use tested is over.
        EXPECT_EQ(level(c.m), c.level) << c.what;
        // Twenty cells in all, rounded: 0.79 × 20 = 15.8 lights 16, the same as 0.80, so the level
        // and not the cells tells them apart. One of 1000 would round to none but still lights one
        // cell, so some use is visible.
        EXPECT_EQ(litCells(c.m), c.lit) << c.what;
        const std::string readout = meterReadout(c.m);
        // Compares just the ending, because the amounts come before it. The readout has to be at
        // least as long as the expected tail, or the subtraction wraps and substr throws.
        EXPECT_EQ(readout.substr(readout.size() - c.tail.size()), c.tail) << c.what;
    }
    auto narrow = meterColumns(479);
    EXPECT_FALSE(narrow.wide);
    EXPECT_DOUBLE_EQ(narrow.allowance, 0.30 * 479);
    EXPECT_DOUBLE_EQ(narrow.over, 0.15 * 479);
    // The narrow form has no period column, and its width goes to the others.
    EXPECT_EQ(narrow.period, 0);
    auto wide = meterColumns(480);
    EXPECT_TRUE(wide.wide);
    EXPECT_DOUBLE_EQ(wide.allowance, 120);
    EXPECT_DOUBLE_EQ(wide.over, 0.11 * 480);
    EXPECT_DOUBLE_EQ(wide.period, 0.08 * 480);
    // The level column takes what the fixed shares leave: 480 - 240 - 12 - 52.8 - 38.4 = 136.8. A
    // change to one share must still add up to the full width.
    EXPECT_DOUBLE_EQ(wide.allowance * 2 + wide.level + 12 + wide.over + wide.period, 480);
    EXPECT_LT(meterColumns(270).level, 57) << "too narrow for cells";

    // The available height is split among the rows but held between 20 and 26: one row in 1000
    // points stops at 26, and 20 rows in 100 points would get 5 each but keep 20.
    EXPECT_EQ(meterRowHeight(0, 1000, 1), 26);
    EXPECT_EQ(meterRowHeight(0, 100, 20), 20);

    Usage u;
    u.workersToday = 90000;  // 0.9
    u.kvToday["write"] = 2000;  // over
    auto order = meterOrder(u, Plans{});
    // The order is by used fraction, highest first, not by amount: 2000 writes come before 90000
    // requests, because the writes are past their limit.
    EXPECT_EQ(order[0].label, "WRITES");
    EXPECT_EQ(order[1].label, "REQUESTS");
    EXPECT_EQ(order[2].label, "ROWS READ") << "equal fractions keep their order";
}

TEST(CloudflareDashboardRules, LayoutReadoutAndChartGeometry) {
    EXPECT_EQ(blockHeight(820 - 62), 60);
    EXPECT_EQ(blockHeight(350 - 62), 28);
    // The cu value is 0.36 of the width: 360 of 1000 and 504 of 1400. At 1400 the three values add
    // up to 1338, which leaves 62.
    EXPECT_EQ(panes(1000).cu, 360);
    EXPECT_EQ(panes(1400).cu, 504);
    EXPECT_EQ(panes(1400).L, 478);
    EXPECT_EQ(panes(1400).P, 356);

    // Wide puts the cells in one line with gaps of 10, so the pitch is (460 + 10) / 4 = 117.5.
    // Narrow uses two columns with a pitch of (210 + 10) / 2 = 110, which puts cell 3 in the
    // second column and second row, 50 points lower.
    EXPECT_EQ(readoutCell(3, 120, 78, 460, true), (Box{120 + 3 * 117.5, 78, 107.5, 28}));
    EXPECT_EQ(readoutCell(3, 30, 78, 210, false), (Box{30 + 110, 128, 100, 28}));
    EXPECT_EQ(readoutsBottom(78, true), 132);
    EXPECT_EQ(readoutsBottom(78, false), 182);

    // With every day at zero the largest value is 0 too, so the scale must not divide by it. The
    // bars become stubs 4 points high, which keeps seven visible days.
    std::vector<Day> zeros(7, Day{"2026-10-01", {}});
    auto stubs = chartBars(zeros, 0, 0, 100, 90);
    ASSERT_EQ(stubs.size(), 7u);
    for (const auto& b : stubs) {
        EXPECT_EQ(b.bar.h, 4);
        EXPECT_FALSE(b.threats);
    }
    EXPECT_TRUE(stubs.back().newest);
    EXPECT_FALSE(stubs.front().newest);

    // The third number of a day is its threats. On a scale of 90 points for 1000 requests, 100
    // gives 9, and 10 gives 0.9, raised to the minimum of 4. The 99 threats of the last day would
    // be 8.9 points high and are cut to that bar.
    std::vector<Day> days = {{"a", {100, 0, 50, 0, 0}}, {"b", {1000, 0, 3, 0, 0}}, {"c", {10, 0, 99, 0, 0}}};
    auto bars = chartBars(days, 10, 20, 300, 90);
    EXPECT_EQ(bars[0].bar.h, 9) << "scale is the largest day";
    // Two gaps of 6 leave (300 - 12) / 3 = 96 for each bar.
    EXPECT_EQ(bars[1].bar, (Box{10 + (96 + 6), 20, 96, 90}));
    EXPECT_FALSE(bars[1].threats) << "0.27 points of threats is under 2";
    EXPECT_EQ(bars[2].bar.h, 4);
    ASSERT_TRUE(bars[2].threats);
    EXPECT_EQ(bars[2].threats->h, 4) << "never taller than its bar";
    std::vector<Day> half = {{"a", {100, 0, 50, 0, 0}}};
    auto one = chartBars(half, 0, 0, 40, 90);
    EXPECT_EQ(one[0].bar.h, 90);
    EXPECT_EQ(one[0].threats->h, 45);
    // The radius stops at 6 on wide bars and is half the width at 8, so a thin bar is not
    // over-rounded.
    EXPECT_EQ(chartRadius(40), 6);
    EXPECT_EQ(chartRadius(8), 4);

    EXPECT_EQ(dayCaption("2026-10-05", 1500, "en_US"), "Mon 1.5K");
    EXPECT_EQ(dayCaption("2026-10-05", 0, "de_DE"), "Mo. 0");
    // A date that cannot be parsed loses its weekday, but the space and the number remain.
    EXPECT_EQ(dayCaption("soon", 7, "en_US"), " 7");
}

}  // namespace
}  // namespace vorn

namespace vorn::Cloudflare {
namespace {

// The no-link screen's reason: the token's own, else a refused account read; none with an account
// (a later section's refusal does not unlink it).
TEST(CloudflareDashboardRules, NoLinkReason) {
    Snapshot s;
    EXPECT_EQ(noLinkReason(s), std::nullopt) << "no refusal at all";
    s.denied["ACCOUNT"] = "9109 Invalid access token";
    EXPECT_EQ(noLinkReason(s), "9109 Invalid access token");
    // The account refusal is still there, so this shows that the token's own reason takes
    // precedence.
    s.denied["TOKEN"] = "Keychain locked";
    EXPECT_EQ(noLinkReason(s), "Keychain locked");
    Snapshot linked;
    // An empty account is enough: its presence counts, not its fields.
    linked.account = Account{};
    linked.denied["ACCOUNT"] = "0 timed out";
    linked.denied["BILLING"] = "10000 Authentication error";
    EXPECT_EQ(noLinkReason(linked), std::nullopt);
}

// A locked keychain already holds the token: the screen says to unlock it, never to store one
// again; every other reason (none stored, a refused token, a failed read) says how to store one.
TEST(CloudflareDashboardRules, NoLinkAdviceUnlocksALockedKeychainAndStoresOtherwise) {
    const struct {
        const char* label;
        std::string reason;
        // Tells which of the two instructions is expected for the reason.
        bool unlock;
    } cases[] = {
        {"TOKEN", keychainLocked, true},
        {"TOKEN", "no CLOUDFLARE_API_TOKEN in the Keychain", false},
        {"TOKEN", "Keychain read failed (security exit 1)", false},
        {"ACCOUNT", "9109 Invalid access token", false},
    };
    for (const auto& c : cases) {
        Snapshot s;
        s.denied[c.label] = c.reason;
        const NoLinkAdvice advice = noLinkAdvice(s);
        if (c.unlock) {
            EXPECT_EQ(advice.command, "security unlock-keychain") << c.reason;
            EXPECT_TRUE(advice.instruction.starts_with("Unlock your login Keychain")) << c.reason;
            EXPECT_EQ(advice.instruction.find("Store"), std::string::npos) << c.reason;
        } else {
            // Ending on -w without a value makes the macOS tool ask for the token, so it stays out
            // of the command line and shell history. $USER is left for the shell to fill in.
            EXPECT_EQ(advice.command, "security add-generic-password -s CLOUDFLARE_API_TOKEN -a \"$USER\" -w") << c.reason;
            EXPECT_EQ(advice.instruction, "Store an API token (read-only is enough) in your login Keychain, then REFRESH:")
                << c.reason;
        }
    }
}

// Where the keychain tool is not the system's, the commands name the one that is there; without a
// Secret Service, storing a token would fail too: the screen says to start one first.
TEST(CloudflareDashboardRules, NoLinkAdviceNamesTheToolThereAndAMissingSecretService) {
    const std::string tool = "/opt/vorn/bin/vorn-security";
    Snapshot s;
    s.denied["TOKEN"] = "no CLOUDFLARE_API_TOKEN in the Keychain";
    // The given path replaces the word "security", and the arguments stay the same.
    EXPECT_EQ(noLinkAdvice(s, tool).command, tool + " add-generic-password -s CLOUDFLARE_API_TOKEN -a \"$USER\" -w");
    s.denied["TOKEN"] = keychainLocked;
    EXPECT_EQ(noLinkAdvice(s, tool).command, tool + " unlock-keychain");
    s.denied["TOKEN"] = noSecretService;
    const NoLinkAdvice advice = noLinkAdvice(s, tool);
    EXPECT_TRUE(advice.instruction.starts_with("Start a Secret Service")) << advice.instruction;
    // This reason ignores the tool passed in: the command starts the service itself, because the
    // tool has nowhere to store a token until then.
    EXPECT_EQ(advice.command, "gnome-keyring-daemon --start --components=secrets");
}

}  // namespace
}  // namespace vorn::Cloudflare
