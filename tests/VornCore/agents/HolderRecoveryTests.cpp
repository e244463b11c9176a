/*
 * Checks how the holder's list of lost sessions is read, merged with the ledger's own entries and
 * turned into recovery offers, and how the answer to a recover call becomes an outcome with a
 * display line. Rows are parsed from JSON text first, then filtered, looked up or merged by agent
 * session id. The merge yields one list of restart losses and one of everything offered, where
 * restart losses lead. Builders at the top make complete rows and entries, so a case states just
 * the field it is about.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "VornCore/agents/HolderRecovery.h"
#include "VornCore/agents/SessionIds.h"

namespace vorn {
namespace {

using namespace HolderRecovery;
using Entry = SessionLedger::Entry;
using nlohmann::json;

// Taken from the ledger so that the window cases below sit one second either side of the real
// limit, whatever its value.
constexpr double kWindow = SessionLedger::kRecoveryWindow;

// The default loss time lies 1000 seconds past the reference date, so it reads back as 1000 in
// ledger time. Cases erase or overwrite a key of this complete row to get a faulty one.
json rowJson(const std::string& id, const std::string& lost = "crash", double lostAtUnix = kReferenceDateUnix + 1000) {
    return {{"id", id},          {"crew", nullptr},     {"cwd", "/Users/dev/shop"}, {"lane", "agent"},
            {"source", "claude"}, {"agent_session_id", "as-" + id}, {"command", json::array()},
            {"holder", "quon-hold 1.0.0"}, {"lost", lost}, {"lost_at", lostAtUnix}, {"model", nullptr},
            {"mode", "plan"},     {"effort", nullptr},  {"dismissed", false}, {"resumable", true},
            {"reason", nullptr},  {"created_at", 1.0},  {"recover", "quon-hold recover " + id}};
}

// The folder name ends in .vell-12 so that an entry built from this row has both a folder and a
// number to label: SHOP and INTENT 12. Crew stays unset, which lets that label be used as the
// name.
Row makeRow(const std::string& id, Lost lost, double lostAt, std::optional<std::string> agentSession = std::nullopt,
        const std::string& lane = "agent") {
    Row r;
    r.id = id;
    r.cwd = "/Users/dev/shop.vell-12";
    r.lane = lane;
    r.source = "claude";
    r.agentSessionId = std::move(agentSession);
    r.lost = lost;
    r.lostAt = lostAt;
    return r;
}

// The three times are equal and lostInRestart stays unset, so goneAt alone places an entry in the
// merged order.
Entry entry(const std::string& id, double goneAt) {
    Entry e;
    e.sessionId = id;
    e.cwd = "/w";
    e.name = "W";
    e.goneAt = goneAt;
    e.firstSeen = e.lastSeen = goneAt;
    return e;
}

// Reduces entries to their ids in list order, so the merge tests compare order and membership
// together.
std::vector<std::string> ids(const std::vector<Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.sessionId);
    return out;
}

TEST(HolderRecoveryRows, ReadsTheListAnswer) {
    auto full = rowJson("0c1d2e3f", "restart");
    // The newline added after the JSON checks that trailing white space in the command's output
    // doesn't spoil the parse.
    auto parsed = rows(json::array({full}).dump() + "\n");
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->size(), 1u);
    const Row& r = (*parsed)[0];
    EXPECT_EQ(r.id, "0c1d2e3f");
    EXPECT_FALSE(r.crew);
    EXPECT_EQ(r.lane, "agent");
    EXPECT_EQ(r.source, "claude");
    EXPECT_EQ(r.agentSessionId, "as-0c1d2e3f");
    EXPECT_EQ(r.lost, Lost::restart);
    EXPECT_DOUBLE_EQ(r.lostAt, 1000);  // holder seconds count from 1970, ledger seconds from 2001
    EXPECT_EQ(r.mode, "plan");
    EXPECT_FALSE(r.model);
    EXPECT_TRUE(r.resumable);
    EXPECT_EQ(r.holder, "quon-hold 1.0.0");
    // Dismissing works on a copy and doing it twice equals doing it once, so the source row can
    // still be compared afterwards.
    EXPECT_EQ(r.dismissedCopy().dismissed, true);
    EXPECT_EQ(r.dismissedCopy().dismissedCopy(), r.dismissedCopy());
}

TEST(HolderRecoveryRows, AnswerShapes) {
    // Three faults are prepared that are treated differently: a missing lost refuses the whole
    // answer, while a bad lost_at or a malformed id costs just that row.
    json noLost = rowJson("00000002");
    noLost.erase("lost");
    json lostAtText = rowJson("00000003");
    lostAtText["lost_at"] = "yesterday";
    json noLostAt = rowJson("00000004");
    noLostAt.erase("lost_at");
    json badId = rowJson("../../x");
    json longId = rowJson("0c1d2e3f0c1d2e3f0");
    json upperId = rowJson("0C1D2E3F");
    struct Case {
        const char* name;
        std::string text;
        // No value means the answer is refused as a whole, and a number is how many rows survive.
        // An empty list is therefore 0, not a refusal, which matters because the merge treats
        // absent rows and present rows differently.
        std::optional<size_t> count;
    };
    // The empty object has neither id nor lost, yet it refuses the answer instead of being
    // skipped, so the check for lost comes before the skipping of bad ids. In the malformed id
    // case, two of three rows are skipped and the count is 1.
    const Case cases[] = {
        {"empty list", "[]", 0},
        {"object at the top", "{}", std::nullopt},
        {"not JSON", "quon-hold: unknown verb", std::nullopt},
        {"a non-object element", json::array({rowJson("00000001"), 3}).dump(), std::nullopt},
        {"one row lacks lost", json::array({rowJson("00000001"), noLost}).dump(), std::nullopt},
        {"empty object lacks lost", "[{}]", std::nullopt},
        {"lost_at as text is skipped", json::array({rowJson("00000001"), lostAtText}).dump(), 1},
        {"lost_at missing is skipped", json::array({noLostAt, rowJson("00000001")}).dump(), 1},
        {"malformed ids are skipped", json::array({badId, longId, rowJson("00000001")}).dump(), 1},
        {"ids the holder accepts are kept", json::array({upperId, rowJson("0123456789abcdef"), rowJson("a")}).dump(), 3},
    };
    for (const auto& c : cases) {
        auto r = rows(c.text);
        // This has to stop the test on a mismatch, because the count is dereferenced below
        // whenever rows were returned.
        ASSERT_EQ(r.has_value(), c.count.has_value()) << c.name;
        if (r) {
            EXPECT_EQ(r->size(), *c.count) << c.name;
        }
    }
}

TEST(HolderRecoveryRows, FieldDefaults) {
    // Values of an unexpected kind fall back instead of failing the row: the unlisted word reboot
    // reads as unknown, and dismissed given as text reads as false.
    json o = {{"id", "0a0b0c0d"}, {"cwd", "/x"}, {"lane", "raw"}, {"lost", "reboot"}, {"lost_at", 5},
              {"agent_session_id", ""}, {"crew", ""}, {"dismissed", "yes"}};
    json pathLike = o;
    pathLike["agent_session_id"] = "../../etc/passwd";
    // One element that isn't text empties the whole command; the leading zsh isn't kept as a
    // partial command.
    pathLike["command"] = {"zsh", 3};
    auto r = rows(json::array({o, pathLike}).dump());
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), 2u);
    EXPECT_FALSE((*r)[0].agentSessionId);  // empty reads as absent
    EXPECT_EQ((*r)[0].crew, "");            // an empty crew stays empty
    EXPECT_EQ((*r)[0].lost, Lost::unknown);
    EXPECT_TRUE((*r)[0].command.empty());
    EXPECT_FALSE((*r)[0].dismissed);
    EXPECT_FALSE((*r)[1].agentSessionId);  // not a session identifier: absent
    EXPECT_TRUE((*r)[1].command.empty());
}

TEST(HolderRecoveryRows, FiltersAndLookups) {
    // Rows a and b share an agent session, so the lookup by session has a duplicate to settle, and
    // c is a restart loss that was dismissed, so the filters have something to leave out.
    Row a = makeRow("00000001", Lost::restart, 10, "s1");
    Row b = makeRow("00000002", Lost::crash, 10, "s1");
    Row c = makeRow("00000003", Lost::restart, 10).dismissedCopy();
    std::vector<Row> all{a, b, c};
    EXPECT_EQ(offered(all), (std::vector<Row>{a, b}));
    EXPECT_EQ(lostInRestart(all), (std::vector<Row>{a}));
    EXPECT_EQ(byAgentSession(all).at("s1"), a);  // the first one wins
    EXPECT_EQ(byAgentSession(all).size(), 1u);

    // The zire: prefix selects lookup by holder id, and other text is taken as an agent session
    // id. A dismissed row is still found, since lookup doesn't apply the offered filter.
    EXPECT_EQ(row("zire:00000003", all), c);
    EXPECT_EQ(row("zire:00000009", all), std::nullopt);
    // One digit short of a real id finds nothing: holder ids are compared whole, not by prefix.
    EXPECT_EQ(row("zire:0000000", all), std::nullopt);
    EXPECT_EQ(row("s1", all), a);
    EXPECT_EQ(row("00000002", all), std::nullopt);  // a bare holder id is not an agent session
    EXPECT_EQ(row("zire:00000001", std::nullopt), std::nullopt);
}

TEST(HolderRecoveryMerge, AbsentRowsLeaveTheLedgerListsUntouched) {
    // The older entry stands first on purpose. Without holder rows the merge must return the lists
    // as given, so sorting them by time would show up here.
    std::vector<Entry> rec{entry("b", 5), entry("a", 9)};
    std::vector<Entry> restart{entry("b", 5)};
    auto offer = merge(rec, restart, std::nullopt, 100, kWindow);
    EXPECT_EQ(offer.all, rec);
    EXPECT_EQ(offer.restart, restart);
}

TEST(HolderRecoveryMerge, HolderRowsDecideWhereLedgerEntriesGo) {
    // The times are picked so that plain sorting gives the wrong answer: the dismissed entry at 50
    // would rank high and restart-row at 10 would rank low.
    std::vector<Entry> rec{entry("dismissed-in-holder", 50), entry("crash-row", 40), entry("restart-row", 10),
                           entry("ledger-restart", 5), entry("plain", 60)};
    std::vector<Entry> ledgerRestart{entry("dismissed-in-holder", 50), entry("crash-row", 40),
                                     entry("ledger-restart", 5)};
    std::vector<Row> rs{makeRow("00000001", Lost::restart, 0, "dismissed-in-holder").dismissedCopy(),
                        makeRow("00000002", Lost::crash, 0, "crash-row"), makeRow("00000003", Lost::restart, 0, "restart-row")};
    // A holder row overrules the ledger. The dismissed entry leaves both lists, crash-row moves
    // out of the restart list and restart-row moves in, while ledger-restart has no row and keeps
    // its place. Restart losses come first by newest time, 10 then 5, followed by the rest, 60
    // then 40.
    auto offer = merge(rec, ledgerRestart, rs, 100, kWindow);
    EXPECT_EQ(ids(offer.restart), (std::vector<std::string>{"restart-row", "ledger-restart"}));
    EXPECT_EQ(ids(offer.all), (std::vector<std::string>{"restart-row", "ledger-restart", "plain", "crash-row"}));
}

TEST(HolderRecoveryMerge, HolderOnlySessions) {
    const double now = 1'000'000;
    std::vector<Entry> rec{entry("known", 10)};
    std::vector<Row> rs{
        makeRow("0000000a", Lost::crash, now - kWindow + 1),                  // inside the window
        makeRow("0000000b", Lost::crash, now - kWindow - 1),                  // outside
        makeRow("0000000c", Lost::restart, now - 100, std::nullopt, "raw"),   // not an agent lane
        makeRow("0000000d", Lost::crash, now - 50, "known"),                  // the ledger offers it already
        makeRow("0000000e", Lost::crash, now - 60, "ended-cleanly"),          // the ledger knows it only as ended
        makeRow("0000000f", Lost::restart, now + 10, "driven"),               // a live session drives it
        makeRow("00000010", Lost::restart, now - 70).dismissedCopy(),         // dismissed
        makeRow("00000011", Lost::restart, now - 80),
    };
    // A crew replaces the folder label as the name, and a row without a source yields no title;
    // the last two checks of this test depend on these edits.
    rs[7].crew = "night shift";
    rs[7].source.reset();
    // The last argument holds agent session ids that live sessions drive, which removes row
    // 0000000f. The entry named known keeps its ledger time of 10, so it sorts last although its
    // holder row says now - 50.
    auto offer = merge(rec, {}, rs, now, kWindow, {"driven"});
    EXPECT_EQ(ids(offer.restart), (std::vector<std::string>{"zire:00000011"}));
    EXPECT_EQ(ids(offer.all), (std::vector<std::string>{"zire:00000011", "zire:0000000e", "zire:0000000a", "known"}));

    // This is row 0000000e. Its agent session isn't among the ledger's offers, so the entry is
    // built from the row alone, under the zire: form of its holder id.
    const Entry& made = offer.all[1];
    EXPECT_EQ(made.cwd, "/Users/dev/shop.vell-12");
    EXPECT_EQ(made.name, "SHOP \u00B7 INTENT 12");
    EXPECT_EQ(made.title, "CLAUDE \u00B7 STRUCTURED");
    EXPECT_EQ(made.pid, 0);
    EXPECT_EQ(made.goneAt, now - 60);
    EXPECT_EQ(made.firstSeen, now - 60);
    // The field is an optional time: empty for a crash, and the moment of loss for a restart, as
    // in the crewed entry below.
    EXPECT_FALSE(made.lostInRestart);
    const Entry& crewed = offer.all[0];
    EXPECT_EQ(crewed.name, "night shift");
    EXPECT_FALSE(crewed.title);
    EXPECT_EQ(crewed.lostInRestart, now - 80);
}

TEST(HolderRecoveryMerge, FolderLabels) {
    // The last folder is split at .vell- and upper-cased, and the digits that follow become the
    // number. A letter after them is cut, so 12b gives 12, and with no digits the label keeps its
    // trailing space. Trailing slashes are ignored, but the root remains a slash. Upper-casing
    // works on Unicode, so one letter can turn into two.
    const std::pair<const char*, const char*> cases[] = {
        {"/Users/dev/shop.vell-12", "SHOP \u00B7 INTENT 12"},
        {"/Users/dev/shop.vell-12b", "SHOP \u00B7 INTENT 12"},
        {"/Users/dev/shop", "SHOP"},
        {"/Users/dev/shop//", "SHOP"},
        {"/Users/dev/stra\u00DFe.vell-", "STRASSE \u00B7 INTENT "},
        {"/w/x.vell-\u0664\u0662z", "X \u00B7 INTENT \u0664\u0662"},  // Arabic-Indic digits are numbers too
        {"/", "/"},
    };
    for (auto [cwd, label] : cases) EXPECT_EQ(folderLabel(cwd), label) << cwd;
}

TEST(HolderRecoveryOutcome, ExitCodesAndLines) {
    struct Case {
        int32_t exit;
        std::string out;
        Outcome outcome;
        std::string line;
    };
    using K = Outcome::Kind;
    // Exit 0 is judged by the body: an already or dismissed key wins even without an id, and
    // otherwise a well-formed id is needed, so success without one is still a failure. Exits 2, 3
    // and 4 give their outcome here whatever the body holds, while exit 1 needs the error
    // cwd_missing to mean a lost folder. An error or reason that isn't text is dropped, not shown.
    const Case cases[] = {
        {0, R"({"ok":true,"id":"5e0f1a2b","recovered_from":"0c1d2e3f","resumed":true})",
         Outcome::recovered("5e0f1a2b", true), "RESUMED AS 5e0f1a2b"},
        {0, R"({"ok":true,"id":"5e0f1a2b"})", Outcome::recovered("5e0f1a2b", false), "RESTARTED AS 5e0f1a2b"},
        {0, R"({"ok":true,"id":"5e0f1a2b","already":"gone"})", Outcome::dismissed("gone"), "DISMISSED"},
        {0, R"({"ok":true,"id":"5e0f1a2b","dismissed":true})", Outcome::dismissed(std::nullopt), "DISMISSED"},
        {0, R"({"already":7})", Outcome::dismissed(std::nullopt), "DISMISSED"},
        {0, "", Outcome::failed(0, "no id in the holder's answer"), "RECOVER FAILED (0)"},
        {0, R"({"id":"../../x"})", Outcome::failed(0, "a malformed id in the holder's answer"), "RECOVER FAILED (0)"},
        {1, R"({"ok":false,"error":"cwd_missing","id":"0c1d2e3f","cwd":"/gone"})", Outcome::of(K::cwdMissing),
         "ITS FOLDER IS GONE"},
        {1, "usage: quon-hold recover <id> [--fresh]", Outcome::failed(1, std::nullopt), "RECOVER FAILED (1)"},
        {2, R"({"ok":false,"error":"no_such_session"})", Outcome::of(K::noSuchSession), "NO SUCH SESSION"},
        {3, "", Outcome::of(K::holderAlive), "STILL RUNNING \u00B7 NOTHING TO RECOVER"},
        {4, R"({"ok":false,"error":"write_failed"})", Outcome::of(K::noAnswer), "THE HOLDER DIDN'T ANSWER"},
        {5, R"({"error":"timeout"})", Outcome::failed(5, "timeout"), "RECOVER FAILED (5)"},
        {6, R"({"ok":false,"error":"vendor_no_resume","reason":"no_session_id"})", Outcome::cannotResume("no_session_id"),
         "CAN'T RESUME \u00B7 START FRESH IN THE SAME FOLDER?"},
        {6, "[]", Outcome::cannotResume(std::nullopt), "CAN'T RESUME \u00B7 START FRESH IN THE SAME FOLDER?"},
        {-9, R"({"error":3})", Outcome::failed(-9, std::nullopt), "RECOVER FAILED (-9)"},
    };
    for (const auto& c : cases) {
        Outcome o = outcome(c.exit, c.out);
        EXPECT_EQ(o, c.outcome) << c.exit << " " << c.out;
        EXPECT_EQ(o.line(), c.line) << c.exit << " " << c.out;
    }
}

TEST(HolderRecoveryIds, FormsTheHolderAccepts) {
    // The general form takes hex digits in either case, with 16 accepted and 17 refused. The short
    // form is stricter: the same eight digits in upper case fail it.
    for (std::string good : {"0", "0c1d2e3f", "0C1D2E3F", "0123456789abcdef"}) EXPECT_TRUE(SessionIds::isHolderId(good)) << good;
    for (std::string bad : {"", "0123456789abcdef0", "0c1d2e3g", "../x", "0c1d 2e3"}) EXPECT_FALSE(SessionIds::isHolderId(bad)) << bad;
    EXPECT_TRUE(SessionIds::isShortHolderId("0c1d2e3f"));
    EXPECT_FALSE(SessionIds::isShortHolderId("0C1D2E3F"));
    EXPECT_FALSE(SessionIds::isShortHolderId("0c1d2e3"));
    for (std::string good : {"6f1c0d9e-1111-4a4a-9b9b-0123456789ab", "a", "x_y.z"})
        EXPECT_TRUE(SessionIds::isAgentSessionId(good)) << good;
    // The vector type is spelled out because the list mixes literals with a std::string, from
    // which the loop couldn't deduce one element type. A leading dot or dash is refused, though
    // both characters may appear later in an id.
    for (std::string bad : std::vector<std::string>{"", ".hidden", "-rf", "a/b", "..", "a b", std::string(129, 'a')})
        EXPECT_FALSE(SessionIds::isAgentSessionId(bad)) << bad;
}

TEST(HolderRecoveryLost, RawValues) {
    // The round trip keeps names and values in step. Unlisted text gives no value here; it is the
    // row reader that turns it into unknown.
    for (Lost l : {Lost::restart, Lost::crash, Lost::unknown}) EXPECT_EQ(fromRaw<Lost>(rawValue(l)), l);
    EXPECT_FALSE(fromRaw<Lost>("Restart"));
}

}  // namespace
}  // namespace vorn
