// The service panels' reports, the AI usage rows, the `tollo view` targets and the key bytes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "VornCore/control/HexBytes.h"
#include "VornCore/control/ServiceReports.h"

namespace vorn {
namespace {

using json = nlohmann::json;
using Meter = Cloudflare::Meter;

// A row's fraction is used divided by limit, rounded to three places. The overage is the units
// above the limit, divided by the rate's per and multiplied by its usd, rounded to cents. Zero
// divisors need answers of their own: with limit 0 the fraction stays 0.0, and over alone tells
// whether anything was used.
TEST(CloudflareReport, MeterRows) {
    struct Case {
        const char* what;
        Meter meter;
        // Held as json so that a case can expect null as well as a number or a flag. The overage
        // is null without a rate or when the rate covers 0 units, and 0.0 when there is a rate but
        // the limit is not passed.
        json fraction, over, overage;
    };
    const Cloudflare::Rate rate{0.30, 1'000'000, "M"};
    // 1 of 16 is 0.0625, which binary floating point holds exactly, so it is a true tie at the
    // third place: it must give 0.063, where rounding half to even would give 0.062. In the cents
    // case 13,500,000 of 10,000,000 leaves 3.5 chargeable millions, and 3.5 times 0.30 is 1.05.
    const Case cases[] = {
        {"limit 0, used above", {"KV", "READS", 5, 0, "TODAY", Meter::Unit::count, {}}, 0.0, true, nullptr},
        {"limit 0, nothing used", {"KV", "READS", 0, 0, "TODAY", Meter::Unit::count, {}}, 0.0, false, nullptr},
        {"thirds round to three places", {"D1", "ROWS", 1, 3, "MONTH", Meter::Unit::count, rate}, 0.333, false, 0.0},
        {"half rounds away from zero", {"D1", "ROWS", 1, 16, "MONTH", Meter::Unit::count, rate}, 0.063, false, 0.0},
        {"over: cents rounded", {"W", "REQ", 13'500'000, 10'000'000, "MONTH", Meter::Unit::count, rate}, 1.35, true, 1.05},
        {"a rate covering no units", {"W", "REQ", 9, 1, "MONTH", Meter::Unit::count, Cloudflare::Rate{1, 0, "M"}}, 9.0,
         true, nullptr},
    };
    for (const auto& c : cases) {
        json row = ServiceReports::meterRow(c.meter);
        EXPECT_EQ(row["fraction"], c.fraction) << c.what;
        EXPECT_EQ(row["over"], c.over) << c.what;
        EXPECT_EQ(row["overage_usd"], c.overage) << c.what;
        EXPECT_TRUE(row.contains("rate") && row.contains("overage_usd")) << c.what << ": present, null or not";
        EXPECT_EQ(row["included"], c.meter.limit) << c.what;
    }
    EXPECT_EQ(ServiceReports::meterRow(cases[2].meter)["rate"], (json{{"usd", 0.30}, {"per", 1000000}, {"unit", "M"}}));
    EXPECT_TRUE(ServiceReports::meterRow(cases[0].meter)["rate"].is_null());
}

// The first meter reads the day's count on the free plan and the month's count on the paid one.
// The usage holds 3 and 12 for these, so a meter that reads the wrong period shows up at once.
TEST(CloudflareReport, MetersFollowTheWorkersPlan) {
    Cloudflare::Usage usage;
    usage.workersMonth = 12;
    usage.workersToday = 3;
    usage.kvToday["read"] = 7;
    // If list calls were added to the read meter, it would show 107 instead of 7.
    usage.kvToday["list"] = 100;
    auto free = Cloudflare::meters(usage, {});
    ASSERT_EQ(free.size(), 9u);
    std::vector<std::string> periods;
    for (const auto& m : free) periods.push_back(m.period);
    // The checks below pick meters by index, so this order settles which meter each index means.
    EXPECT_EQ(periods, (std::vector<std::string>{"TODAY", "TODAY", "TODAY", "TODAY", "TODAY", "TOTAL", "NOW", "MONTH", "MONTH"}));
    EXPECT_EQ(free[0].used, 3);
    EXPECT_EQ(free[3].used, 7) << "only the exact key \"read\" counts";
    // On the free plan the first six meters carry no rate; the last three, NOW and the two MONTH
    // ones, do.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(free[i].rate.has_value(), i >= 6) << i;
    // The workers_paid entry is what moves the meters to the paid allowance; the empty plans above
    // counted as free.
    auto paid = Cloudflare::meters(usage, Cloudflare::Plans{{{"workers_paid", "Workers Paid", "", std::nullopt, 5, "monthly"}}});
    EXPECT_EQ(paid[0].used, 12);
    EXPECT_EQ(paid[0].limit, Cloudflare::Allowance::workersPaidMonth);
    EXPECT_TRUE(paid[5].rate.has_value()) << "D1 storage is billed on the paid plan";
}

TEST(CloudflareReport, ReportWithAndWithoutSnapshot) {
    // With a null snapshot the report holds just the three state flags. The other keys are left
    // out, not sent as null or empty.
    EXPECT_EQ(ServiceReports::cloudflareReport(false, false, false, nullptr),
              (json{{"token_present", false}, {"open", false}, {"scanning", false}}));
    Cloudflare::Snapshot s;
    // The fraction of a second is dropped: .7 still prints as 08:00:00Z.
    s.fetchedAt = 1'800'000'000.7;
    s.zones = {{"z1", "example.com", "active", "Free", false}, {"z2", "b.org", "pending", "Pro", false}};
    // z2 has no traffic entry, and its requests_7d must then be 0, not null or absent.
    s.zoneTraffic["z1"] = {700, 1, 2, 3, 4};
    s.workers = {{"api", std::nullopt, 40, std::nullopt}};
    s.pages = {{"site", {}, std::nullopt, std::nullopt}, {"docs", {"docs.b.org", "x.pages.dev"}, "success", std::nullopt}};
    s.databases = {{"d", "main", 100, 2}, {"e", "logs", 50, 1}};
    // The week's traffic is summed field by field over the days: 1 + 2 requests, 10 + 20 bytes, 0
    // + 1 threats and 1 + 1 cached. The fifth number of a day has no place in the report.
    s.traffic = {{"2026-10-01", {1, 10, 0, 1, 9}}, {"2026-10-02", {2, 20, 1, 1, 9}}};
    s.denied["BILLING"] = "forbidden";
    json r = ServiceReports::cloudflareReport(true, true, true, &s);
    EXPECT_EQ(r["fetched_at"], "2027-01-15T08:00:00Z");
    EXPECT_FALSE(r.contains("account")) << "absent without an account";
    EXPECT_EQ(r["zones"][0]["requests_7d"], 700);
    EXPECT_EQ(r["zones"][1]["requests_7d"], 0);
    EXPECT_EQ(r["workers"][0], (json{{"name", "api"}, {"requests_24h", 40}, {"errors_24h", 0}}));
    EXPECT_EQ(r["pages"][0], (json{{"name", "site"}, {"status", ""}, {"domain", ""}}));
    EXPECT_EQ(r["pages"][1]["domain"], "docs.b.org");
    // d1 counts the databases, while d1_bytes adds up their sizes, 100 + 50.
    EXPECT_EQ(r["storage"], (json{{"r2", 0}, {"d1", 2}, {"d1_bytes", 150}, {"kv", 0}}));
    EXPECT_EQ(r["traffic_7d"], (json{{"requests", 3}, {"bytes", 30}, {"threats", 1}, {"cached", 2}}));
    EXPECT_EQ(r["meters"].size(), 9u);
    EXPECT_EQ(r["denied"], (json{{"BILLING", "forbidden"}}));
    s.account = Cloudflare::Account{"id", "Acme"};
    EXPECT_EQ(ServiceReports::cloudflareReport(true, true, false, &s)["account"], "Acme");
}

// The snapshot behind the headline and staleness tests. The ops channel answered. The dark channel
// keeps the default for known and counts as not answering, so its decision n9 must yield no need,
// yet its held listener z still counts in the listening figure: a and z make 2 held, and the ?
// listener is the 1 deaf.
Tollo::Snapshot radar() {
    Tollo::Snapshot s;
    s.asOf = 1'800'000'000;
    s.identity = "sat-7";
    Tollo::Channel ops;
    ops.name = "ops";
    ops.known = true;
    ops.listeners = {{"a", "c1", "held", {}, {}}, {"b", "c2", "?", {}, {}}};
    ops.decisions = {{"n1", "ship it?", "lead", {"yes", "no way"}, false}, {"n2", "urgent", std::nullopt, {"go"}, true}};
    // The held claim k2 asks for nothing. The conflict and the stall each become a need, which
    // with the two decisions and the blocked seat makes five. The request below is counted in
    // requests_open instead.
    ops.claims = {{"k1", "bob", "conflict", "two writers"}, {"k2", "amy", "held", {}}, {"k3", "cy", "stalled", {}}};
    ops.seats = {{"dee", "blocked", "review", {}, {}, false}};
    ops.requests = {{"r1", "more disk", 0}};
    Tollo::Channel dark;
    dark.name = "dark";
    dark.decisions = {{"n9", "hidden", {}, {"x"}, false}};
    dark.listeners = {{"z", "c9", "held", {}, {}}};
    s.channels = {ops, dark};
    s.attentionCount = 5;
    s.unknownChannels = {"dark"};
    return s;
}

TEST(TolloReport, HeadlineFiguresAndNeeds) {
    const Tollo::Snapshot s = radar();
    json r = ServiceReports::tolloReport(true, false, false, nullptr, &s, s.asOf + 10);
    EXPECT_EQ(r["as_of"], "2027-01-15T08:00:00Z");
    EXPECT_EQ(r["read_only"], true);
    EXPECT_EQ(r["attention_label"], "5?");
    EXPECT_EQ(r["listening"], (json{{"held", 2}, {"deaf", 1}}));
    EXPECT_EQ(r["requests_open"], 1);
    EXPECT_EQ(r["channels"], 2);
    EXPECT_EQ(r["blackout"], false);
    EXPECT_TRUE(r["satellites"].is_null()) << "present and null without a satellite list";
    ASSERT_EQ(r["needs"].size(), 5u) << "the channel that did not answer yields none";
    std::vector<std::string> kinds;
    for (const auto& n : r["needs"]) kinds.push_back(n["kind"]);
    // Needs are ordered by kind, not by their place in the input: n2 comes before n1, and the
    // stalled claim k3 falls behind the blocked seat.
    EXPECT_EQ(kinds, (std::vector<std::string>{"escalated", "decision", "conflict", "blocked", "stalled"}));
    EXPECT_EQ(r["needs"][1]["detail"], "NEEDS LEAD");
    // A decision offers one ready command per option. The option with a space is quoted so that a
    // shell passes it as a single argument. In json, two plain strings in braces make an array,
    // not an object.
    EXPECT_EQ(r["needs"][1]["copy"], (json{"tollo decide --nonce n1 --choice yes --channel ops",
                                          "tollo decide --nonce n1 --choice 'no way' --channel ops"}));
    EXPECT_EQ(r["needs"][0]["detail"], "ANYONE MAY ANSWER");
    EXPECT_EQ(r["needs"][2]["detail"], "CONFLICT \u00b7 bob \u00b7 two writers");
    EXPECT_FALSE(r["needs"][2].contains("copy"));
    EXPECT_EQ(r["needs"][3]["title"], "dee is blocked");
}

// The limit itself is still fresh: 180 seconds is not stale, 181 is. A failure is reported beside
// the last snapshot and does not replace it, so as_of goes on telling how old the shown figures
// are.
TEST(TolloReport, StaleAfterThreeMinutesAndFailureKeepsTheRadar) {
    Tollo::Snapshot s = radar();
    EXPECT_FALSE(ServiceReports::tolloReport(true, true, false, nullptr, &s, s.asOf + 180)["stale"]);
    EXPECT_TRUE(ServiceReports::tolloReport(true, true, false, nullptr, &s, s.asOf + 181)["stale"]);
    const Tollo::Failure failure{"poll failed (exit 3)", "no output \u2014 is the hub reachable?", std::nullopt};
    json r = ServiceReports::tolloReport(true, true, false, &failure, &s, s.asOf);
    EXPECT_EQ(r["failure"], (json{{"title", "poll failed (exit 3)"}, {"detail", "no output \u2014 is the hub reachable?"},
                                  {"fix", nullptr}}));
    EXPECT_EQ(r["as_of"], "2027-01-15T08:00:00Z");
    json bare = ServiceReports::tolloReport(false, false, true, nullptr, nullptr, 0);
    EXPECT_EQ(bare, (json{{"enrolled", false}, {"open", false}, {"scanning", true}, {"read_only", true}}));
    // ops was the one channel that had answered. With it unknown too, no channel is left and the
    // report becomes a blackout.
    s.channels[0].known = false;
    s.satellites = std::vector<Tollo::Satellite>{{"m1", "mac", std::nullopt, "1.2"}, {"m2", "pi", s.asOf, "1.3"}};
    r = ServiceReports::tolloReport(true, true, false, nullptr, &s, s.asOf);
    EXPECT_TRUE(r["blackout"]);
    EXPECT_EQ(r["satellites"], (json{{{"id", "m1"}, {"last_seen", nullptr}, {"client", "1.2"}},
                                     {{"id", "m2"}, {"last_seen", "2027-01-15T08:00:00Z"}, {"client", "1.3"}}}));
}

// Words after # name a channel, or an envelope when the text after the last colon is a number:
// #a:b:7 is envelope 7 of channel a:b. Words without # must be a known section, matched in either
// case and returned in capitals.
TEST(TolloReport, ViewTargets) {
    using namespace ServiceReports;
    struct Case {
        const char* target;
        std::optional<TolloTarget> want;
    };
    // A tail that is not a usable number stays part of the channel name. This covers an empty
    // tail, letters, and digits too large for a 64-bit integer. Quotes are allowed in a name, but
    // a line break makes the target invalid.
    const Case cases[] = {
        {"#ops:42", TolloEnvelopeTarget{"ops", 42}},
        {"#a:b:7", TolloEnvelopeTarget{"a:b", 7}},
        {"#ops:x", TolloChannelTarget{"ops:x"}},
        {"#ops:", TolloChannelTarget{"ops:"}},
        {"#ops", TolloChannelTarget{"ops"}},
        {"roster", TolloSectionTarget{"ROSTER"}},
        {"Needs", TolloSectionTarget{"NEEDS"}},
        {"everything", std::nullopt},
        {"", std::nullopt},
        {"#it's", TolloChannelTarget{"it's"}},
        {"#a\nb", std::nullopt},
        {"#x':3", TolloEnvelopeTarget{"x'", 3}},
        {"#ops:12", TolloEnvelopeTarget{"ops", 12}},
        {"ledger", TolloSectionTarget{"LEDGER"}},
        {"audit", std::nullopt},
        {"#ops:99999999999999999999999", TolloChannelTarget{"ops:99999999999999999999999"}},
    };
    for (const auto& c : cases) EXPECT_EQ(tolloTarget(c.target), c.want) << c.target;
}

TEST(UsageReports, AiRows) {
    AIUsage::Snapshot snap;
    snap.collectedAt = 1'800'000'000;
    AIUsage::Status claude{AIUsage::Provider::claude, true, std::nullopt, {}, "estimate"};
    // The two windows differ in what they lack. 5H has a limit and a reset time but baseline 0, so
    // no ratio can be formed. WEEK has neither limit nor reset time, but its baseline gives 6 / 4
    // = 1.5. Values that are missing lose their key here instead of becoming null.
    claude.windows = {{"5H", 30, 100, "tok", 0, 1'800'000'000 + 125, true},
                      {"WEEK", 6, std::nullopt, "tok", 4, std::nullopt, false}};
    AIUsage::Status grok{AIUsage::Provider::grok, false, "no key", {}, std::nullopt};
    snap.statuses = {claude, grok};
    json report = ServiceReports::aiReport(snap, 1'800'000'000);
    EXPECT_EQ(report["headline"], "AI 30%") << "the headline follows the 5H window";
    EXPECT_EQ(report["collected_at"], "2027-01-15T08:00:00Z");
    const json& first = report["providers"][0];
    EXPECT_EQ(first["note"], "estimate");
    EXPECT_EQ(first["windows"][0], (json{{"name", "5H"}, {"used", 30.0}, {"unit", "tok"}, {"limit", 100.0},
                                         {"baseline", 0.0}, {"resets_at", "2027-01-15T08:02:05Z"},
                                         {"resets_in", "resets 2m"}, {"active", true}}))
        << "baseline 0: no ratio";
    EXPECT_EQ(first["windows"][1], (json{{"name", "WEEK"}, {"used", 6.0}, {"unit", "tok"}, {"baseline", 4.0}, {"ratio", 1.5}}))
        << "inactive: no active key";
    EXPECT_EQ(report["providers"][1], (json{{"provider", "grok"}, {"detected", false}, {"reason", "no key"}, {"windows", json::array()}}));
    // The doctor's rows come from the same snapshot but are shorter: WEEK loses its baseline and
    // ratio.
    json doctor = ServiceReports::aiDoctorRows(snap);
    EXPECT_EQ(doctor[0]["windows"][1], (json{{"name", "WEEK"}, {"used", 6.0}, {"unit", "tok"}}));
    EXPECT_FALSE(doctor[1].contains("windows")) << "the doctor leaves out an empty window list";
}

// Below an hour the text counts whole minutes with a floor of 1, and below a day whole hours, both
// rounded down: 3599 seconds is 59m and 86399 is 23h. From a day on it rounds up, so 86401 already
// reads 2d. A reset time that is due or past reads resetting.
TEST(UsageReports, ResetsIn) {
    AIUsage::Window w;
    EXPECT_EQ(w.resetsIn(0), std::nullopt);
    struct Case {
        double in;
        const char* text;
    };
    for (auto c : {Case{-5, "resetting"}, Case{0, "resetting"}, Case{20, "resets 1m"}, Case{3599, "resets 59m"},
                   Case{3600, "resets 1h"}, Case{86399, "resets 23h"}, Case{86400, "resets 1d"}, Case{86401, "resets 2d"}}) {
        w.resetsAt = 1000 + c.in;
        EXPECT_EQ(w.resetsIn(1000), c.text) << c.in;
    }
}

// Either letter case is accepted. Signs, spaces and a 0x prefix are refused even where the length
// is even, since number parsers such as strtol would let them through. The last bad text is four
// non-ASCII bytes, so it passes a length check and must fail on its characters.
TEST(UsageReports, HexBytes) {
    using Bytes = std::vector<uint8_t>;
    EXPECT_EQ(hexBytes("1B5b"), (Bytes{0x1B, 0x5B}));
    EXPECT_EQ(hexBytes("6563686f2068690a"), (Bytes{'e', 'c', 'h', 'o', ' ', 'h', 'i', '\n'}));
    for (const char* bad : {"", "1b5", "1g", "1b 5b", "+a", "-0", "-1", "0x1b", "\xc3\xa9\xc3\xa9"})
        EXPECT_EQ(hexBytes(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace vorn
