// The service-panel verbs (`cloudflare`, `tollo`, `tv`), the doctor, `ai`, `minimums` and `find`
// as the control socket answers them from a window manager on a simulated desk.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Vorn/cloudflare/CloudflareClient.h"
#include "Vorn/base/DeferredReply.h"
#include "Vorn/control/ServiceVerbs.h"
#include "Vorn/tiles/DeskServiceParts.h"
#include "Vorn/windows/DeskSizes.h"
#include "tests/Vorn/control/ControlTestSupport.h"
#include "tests/Vorn/control/ServiceTestDesk.h"

namespace vorn::test {
namespace {

using json = nlohmann::json;
using ServiceVerbs = ServiceDesk;
using DoctorReport = ServiceDesk;
using UsageReports = ServiceDesk;
using CommsFind = ServiceDesk;

// One row of a command table: the words after the verb and the reply they must get.
struct Expect {
    std::vector<std::string> words;
    bool ok;
    int code;
    std::string data;  // the JSON text, or "" to skip
};

// Rows run in order on one desk, so a row sees what earlier rows changed. Data is compared as
// parsed JSON, so key order and spacing do not matter, but a plain text reply must be written with
// its JSON quotes. `said` rebuilds the command line, so a failure names its row.
void check(ServiceDesk& t, const std::string& verb, const std::vector<Expect>& table) {
    for (const auto& e : table) {
        CommandResult r = t.run(verb, e.words);
        std::string said = verb;
        for (const auto& w : e.words) said += " " + w;
        EXPECT_EQ(r.ok, e.ok) << said;
        EXPECT_EQ(r.code, e.code) << said;
        if (!e.data.empty()) {
            EXPECT_EQ(json::parse(r.data), json::parse(e.data)) << said;
        }
    }
}

TEST_F(ServiceVerbs, Cloudflare) {
    startManager();
    cloudflare->token = false;
    // The command names the keychain tool this machine has (vorn-security beside the program on Linux).
    const std::string keychain = "\"no CLOUDFLARE_API_TOKEN in the login Keychain \u2014 " +
                                 CloudflareAPIClient::keychainCommand() +
                                 " add-generic-password -s CLOUDFLARE_API_TOKEN -a \\\"$USER\\\" -w\"";
    const std::string closed = R"({"token_present":false,"open":false,"scanning":false})";
    // Only `open` needs the token. `close` on a closed tile and `refresh` without one both succeed
    // and return the plain status, while an unknown word gets usage with code 2.
    check(*this, "cloudflare",
          {{{"open"}, false, 4, keychain},
           {{"close"}, true, 0, closed},
           {{}, true, 0, closed},
           {{"status"}, true, 0, closed},
           {{"refresh"}, true, 0, closed},
           {{"dash"}, false, 2, "\"usage: vorn cloudflare [open|close|refresh|status]\""}});
    EXPECT_EQ(cloudflare->fetches, 0) << "no tile, no read";
    // Without a Secret Service a token cannot be stored either: the refusal says to start one first.
    cloudflare->secretService = false;
    // `dump()` adds the JSON quotes and escapes the ones around $USER, which the keychain text
    // above spells out by hand.
    check(*this, "cloudflare",
          {{{"open"},
            false,
            4,
            json("no Secret Service on this desktop to keep the token in \u2014 start one (gnome-keyring-daemon "
                 "--start --components=secrets), then store the token: " +
                 CloudflareAPIClient::keychainCommand() + " add-generic-password -s CLOUDFLARE_API_TOKEN -a \"$USER\" -w")
                .dump()}});
    EXPECT_FALSE(deskServiceParts(*wm).cloudflarePanel->isOpen());
    cloudflare->secretService = true;
    cloudflare->token = true;
    // "scanning" stays true because the recording client holds the tile's first read until a test
    // answers it. No one does here, so the close below happens with that read still under way.
    json opened = json::parse(run("cloudflare", {"open"}).data);
    EXPECT_EQ(opened["open"], true);
    EXPECT_EQ(opened["scanning"], true);
    run("cloudflare", {"open"});
    EXPECT_EQ(cloudflare->fetches, 1) << "open on an open tile changes nothing";
    EXPECT_EQ(json::parse(run("cloudflare", {"close"}).data)["open"], false);
}

// `cloudflare open` while the keychain check is still under way answers when it ends, with what it
// decided: the tile open (not "open": false while the tile opens a moment later), or the refusal.
TEST_F(ServiceVerbs, CloudflareOpenAnswersWhenTheKeychainCheckEnds) {
    startManager();
    auto& panel = *deskServiceParts(*wm).cloudflarePanel;
    cloudflare->holdPresence = true;
    // Both outcomes run on one desk: the first pass opens the tile and closes it again, so the
    // second also starts from a closed one.
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "a token is stored" : "no token");
        cloudflare->token = stored;
        // Declared outside the block below because the scope's callback writes to it after that
        // block has ended.
        std::optional<CommandResult> sent;
        {
            // Plays the part of the socket around one command. The block ends before the check is
            // answered, so the reply must outlive the scope, as it does when a real command has
            // already returned. `taken()` tells that the command claimed the right to answer
            // later, so what `run` returns is ignored.
            DeferredReply::Scope socket([&](CommandResult r) { sent = std::move(r); });
            run("cloudflare", {"open"});
            EXPECT_TRUE(socket.taken());
        }
        EXPECT_FALSE(sent) << "answered before the check ended";
        EXPECT_FALSE(panel.isOpen());
        // Exactly one check is waiting, so the command asked once and the answer below belongs to
        // it.
        ASSERT_EQ(cloudflare->presence.size(), 1u);
        cloudflare->answerPresence();
        ASSERT_TRUE(sent);
        EXPECT_EQ(panel.isOpen(), stored);
        if (stored) {
            EXPECT_TRUE(sent->ok);
            EXPECT_EQ(json::parse(sent->data)["open"], true);
            run("cloudflare", {"close"});
        } else {
            EXPECT_EQ(sent->code, 4);
        }
    }
    // Without a socket to answer later, the reply is the status of the moment and the tile opens
    // when the check ends.
    cloudflare->token = true;
    // No scope is open, so nothing can carry a later answer. The returned status says closed, and
    // the held check opens the tile only once it is answered on the next line.
    EXPECT_EQ(json::parse(run("cloudflare", {"open"}).data)["open"], false);
    cloudflare->answerPresence();
    EXPECT_TRUE(panel.isOpen());
}

TEST_F(ServiceVerbs, TolloNeedsEnrolment) {
    startManager();
    const std::string enrolment =
        "\"this machine is not enrolled on a tollo hub (no ~/.tollo/satellite.json) \u2014 tollo enroll --hub <hub-url>\"";
    // Enrolment is checked first: even the bare status and a valid section such as `roster` are
    // refused with code 4.
    check(*this, "tollo", {{{}, false, 4, enrolment}, {{"open"}, false, 4, enrolment}, {{"view", "roster"}, false, 4, enrolment}});
    EXPECT_FALSE(deskServiceParts(*wm).tolloPanel->isOpen());
    // The manager is already running, so the rows below also show that enrolment is looked up
    // after start and needs no restart.
    enrol();
    const std::string viewUsage =
        "\"usage: vorn tollo view needs|channels|listen|ledger|requests|roster|#<channel>|#<channel>:<seq>\"";
    // A missing section, an unknown one and a channel name with a control character all get the
    // view usage. `#ops:42` names one message in a channel and is accepted; its data is not
    // compared.
    check(*this, "tollo",
          {{{}, true, 0, R"({"enrolled":true,"open":false,"scanning":false,"read_only":true})"},
           {{"view"}, false, 2, viewUsage},
           {{"view", "everything"}, false, 2, viewUsage},
           {{"view", "#a\x01b"}, false, 2, viewUsage},
           {{"view", "#ops:42"}, true, 0, ""},
           {{"peek"}, false, 2, "\"usage: vorn tollo [open|close|refresh|status|view <section|#channel>]\""}});
    EXPECT_FALSE(deskServiceParts(*wm).tolloPanel->isOpen()) << "an envelope opens no panel";
    // A refresh starts a poll even with the panel closed. The recording client keeps that poll
    // unanswered, so it is still running when the panel opens on the next line.
    EXPECT_EQ(json::parse(run("tollo", {"refresh"}).data)["scanning"], true);
    EXPECT_EQ(json::parse(run("tollo", {"open"}).data)["open"], true);
    EXPECT_EQ(tollo->polls.size(), 1u) << "the panel's first poll waits for the one running";
    EXPECT_EQ(json::parse(run("tollo", {"close"}).data)["open"], false);
}

// A desk that writes down each video call in order and never changes `state` itself, so a reply
// shows exactly the state the test set.
struct VideoDesk : FakeDesk {
    bool video = true;
    DeskControl::VideoState state;
    std::vector<std::string> calls;
    bool offersVideo() const override { return video; }
    VideoState videoState() override { return state; }
    CommandResult tvPlay(const std::optional<std::string>& link) override {
        // An absent link is recorded as `<clipboard>`, so `play` without a link can be told from
        // `play` with one.
        calls.push_back("play " + link.value_or("<clipboard>"));
        return CommandResult::success("played");
    }
    void toggleVideoTile() override { calls.push_back("toggle"); }
    void videoNext() override { calls.push_back("next"); }
    void videoTogglePlay() override { calls.push_back("pause"); }
    void videoToggleMute() override { calls.push_back("mute"); }
};

TEST(ServiceVerbsTv, WordsAndTheTile) {
    VideoDesk desk;
    // The reply for a default `VideoState`: everything off, with "series" under "playing" and an
    // empty player.
    const json noTile = {{"on", false}, {"muted", false}, {"volume", 0}, {"playing", "series"}, {"player", ""}};
    for (auto words : {std::vector<std::string>{}, {"status"}, {"next"}, {"pause"}, {"mute"}})
        EXPECT_EQ(json::parse(vorn::ServiceVerbs::tv(words, desk).data), noTile);
    EXPECT_TRUE(desk.calls.empty()) << "no tile: next, pause and mute change nothing";
    // The full qualification is needed: in this namespace plain `ServiceVerbs` is the alias for
    // the fixture. Words after `play` are joined with spaces into one link, so "extra" stays part
    // of it.
    vorn::ServiceVerbs::tv({"play", "https://youtu.be/x", "extra"}, desk);
    vorn::ServiceVerbs::tv({"play"}, desk);
    // With the tile on, `next` now reaches the desk, where the same word was dropped above.
    desk.state = {true, true, 40, "Lofi", "unavailable"};
    vorn::ServiceVerbs::tv({"next"}, desk);
    vorn::ServiceVerbs::tv({"toggle"}, desk);
    // The whole list is compared, so it also proves that the status words in the first loop
    // recorded nothing.
    EXPECT_EQ(desk.calls, (std::vector<std::string>{"play https://youtu.be/x extra", "play <clipboard>", "next", "toggle"}));
    // "muted" is true because the state was set that way; the fake's mute only records the call.
    EXPECT_EQ(json::parse(vorn::ServiceVerbs::tv({"mute"}, desk).data),
              (json{{"on", true}, {"muted", true}, {"volume", 40}, {"playing", "Lofi"}, {"player", "unavailable"}}));
    auto usage = vorn::ServiceVerbs::tv({"rewind"}, desk);
    EXPECT_EQ(usage.code, 2);
    EXPECT_EQ(json::parse(usage.data), "usage: vorn tv [play [<youtube link|video id>]|toggle|next|pause|mute|status]");
    desk.video = false;
    // Without a video tile, acting words answer `notRun`, but the bare status still succeeds.
    EXPECT_EQ(vorn::ServiceVerbs::tv({"toggle"}, desk).code, ReplyCode::notRun) << "a desk without a video tile";
    EXPECT_EQ(vorn::ServiceVerbs::tv({}, desk).code, 0);
}

TEST_F(DoctorReport, TheTwentySixKeys) {
    pid_t editor = launch("Editor");
    uint32_t a = open(editor, CGRect(100, 100, 500, 400), "one");
    uint32_t b = open(editor, CGRect(300, 200, 500, 400), "two");
    // Both windows are open before the manager starts, so it has to pick them up from the desk.
    startManager();
    ASSERT_EQ(wm->windows.size(), 2u);
    // One radius is measured and one is missing, to show both forms of the "radii" rows: 9.6 is
    // rounded to "Editor=10", and no value gives "Editor=fallback".
    wm->windows.at(a).cornerRadius = 9.6;
    wm->windows.at(b).cornerRadius.reset();
    // Replaces the agents probe, so that part of the report does not depend on the machine. Its
    // JSON appears unchanged under "agents".
    deskServiceParts(*wm).doctorProbes->agents = [] { return json{{"consent", "on"}}; };
    // Detected, with no note and no windows. The provider row in the report then has just its name
    // and the detected flag.
    AIUsage::Status claude{AIUsage::Provider::claude, true, std::nullopt, {}, std::nullopt};
    usage->held.statuses = {claude};
    deskServiceParts(*wm).cloudflarePanel->toggle();  // an own tile: no Accessibility element, so no radius row
    CommandResult r = run("doctor", {"ignored", "words"});
    ASSERT_TRUE(r.ok);
    json d = json::parse(r.data);
    std::vector<std::string> keys;
    // The JSON library keeps object keys sorted, so `want` is sorted too before the comparison. A
    // new report key must be added to that list or this test fails.
    for (const auto& [key, value] : d.items()) keys.push_back(key);
    std::vector<std::string> want{"ax_trusted", "dock_expose", "dock_expose_probe_pid", "agents", "audio_spectrum",
                                  "soft_volume", "hyper", "bindings_registered", "radii_tier_available", "radii",
                                  "cpu_temp", "cores", "mem_top", "net_rx_bps", "net_tx_bps", "soc_temp", "fans",
                                  "dormant", "update_feed", "socket", "ai_providers", "viewer_open", "bar_tap_armed",
                                  "mouse_focus", "viewer_document", "viewer_assets"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(keys, want);
    EXPECT_EQ(d["radii"], (json{"Editor=10", "Editor=fallback"}));
    EXPECT_EQ(d["dock_expose"], "never heard");
    EXPECT_EQ(d["agents"], (json{{"consent", "on"}}));
    EXPECT_EQ(d["audio_spectrum"]["bands"], 16);
    EXPECT_TRUE(d["soft_volume"].is_object());
    EXPECT_EQ(d["bindings_registered"], 0) << "no hot-key table";
    EXPECT_EQ(d["ai_providers"], (json{{{"provider", "claude"}, {"detected", true}}}));
    EXPECT_EQ(d["socket"], home / "c.sock");
    EXPECT_EQ(d["viewer_open"], false);
    EXPECT_EQ(d["viewer_document"], "");
    EXPECT_EQ(d["dormant"], false);
    // Only the scheme (8 characters) and the file name (13 characters) are checked; the host and
    // path between them may change.
    const std::string feed = d["update_feed"];
    EXPECT_EQ(feed.substr(0, 8), "https://");
    EXPECT_EQ(feed.substr(feed.size() - 13), "/version.json");
    EXPECT_TRUE(d["cpu_temp"].is_number());
    EXPECT_TRUE(d["mem_top"].size() <= 6);
    wm->dormant = true;
    EXPECT_EQ(json::parse(run("doctor").data)["dormant"], true) << "the desk's own dormancy";
}

TEST_F(UsageReports, Ai) {
    startManager();
    // The order matters: with no statuses held, the bare command reports that no scan has
    // finished. Words after `refresh` are ignored, and the refused `again` must not raise the
    // refresh count, which stays at 1.
    check(*this, "ai",
          {{{}, false, 4, "\"first scan has not completed yet \u2014 try again shortly\""},
           {{"refresh", "now", "please"}, true, 0, "\"refreshing\""},
           {{"again"}, false, 2, "\"usage: ai [refresh]\""}});
    EXPECT_EQ(usage->refreshes, 1);
    // The undetected provider comes first, yet the headline is built from the second: 1.25 in USD
    // becomes "GROK $1.25". The first still has a row, with "windows" as an empty array.
    usage->held.statuses = {AIUsage::Status{AIUsage::Provider::agy, false, "not signed in", {}, std::nullopt},
                            AIUsage::Status{AIUsage::Provider::grok, true, std::nullopt,
                                            {AIUsage::Window::of("24H", 1.25, std::nullopt, "USD")}, std::nullopt}};
    json report = json::parse(run("ai").data);
    EXPECT_EQ(report["headline"], "GROK $1.25");
    EXPECT_EQ(report["providers"][0]["windows"], json::array());
}

TEST_F(UsageReports, Minimums) {
    startManager();
    check(*this, "minimums", {{{}, true, 0, R"({"minimums":[],"settling":false})"}});
    // The fraction is cut off, not rounded: 640.9 is reported as 640. The bundles are added b
    // before a, and the list comes back sorted by name.
    wm->sizes->learnedMin["com.b.app"] = CGSize{640.9, 480};
    wm->sizes->learnedMin["com.a.app"] = CGSize{800, 600};
    // Smaller in one dimension is enough to contradict the minimum: the width seen, 700, is under
    // 800, although the height, 650, is above 600.
    wm->sizes->seenSmallest["com.a.app"] = CGSize{700, 650};
    json list = json::parse(run("minimums", {"list"}).data);
    EXPECT_EQ(list, json::parse(run("minimums").data));
    EXPECT_EQ(list["minimums"][0], (json{{"bundle", "com.a.app"}, {"min_width", 800}, {"min_height", 600},
                                         {"seen_smallest_width", 700}, {"seen_smallest_height", 650},
                                         {"contradicted", true}}));
    // No smallest size was seen for this bundle, so the seen and contradicted keys are left out.
    EXPECT_EQ(list["minimums"][1], (json{{"bundle", "com.b.app"}, {"min_width", 640}, {"min_height", 480}}));
    // Settling lasts 90 seconds after waking by the loop's clock, end excluded: 89.9 seconds ago
    // still counts, exactly 90 does not.
    wm->wokeAt = loop.now() - 89.9;
    EXPECT_EQ(json::parse(run("minimums").data)["settling"], true);
    wm->wokeAt = loop.now() - 90;
    EXPECT_EQ(json::parse(run("minimums").data)["settling"], false);

    // Baseline for the save counts below: refused commands add none, each successful clear adds
    // one.
    const int saved = wm->persistCount();
    // This verb gives its usage refusals code 4, where `cloudflare`, `tollo` and `ai` use 2.
    check(*this, "minimums",
          {{{"clear"}, false, 4, "\"usage: vorn minimums clear <bundle-id>\""},
           {{"clear", "com.none"}, false, 4, "\"no learned minimum for com.none\""},
           {{"forget"}, false, 4, "\"usage: vorn minimums [list|clear <bundle-id>|clear-all]\""}});
    EXPECT_EQ(wm->persistCount(), saved) << "a failed clear saves nothing";
    // "was" has the same cut-off width, 640, and the one remaining entry is com.a.app.
    check(*this, "minimums", {{{"clear", "com.b.app"}, true, 0, R"({"cleared":"com.b.app","was":[640,480],"remaining":1})"}});
    EXPECT_EQ(wm->persistCount(), saved + 1);
    EXPECT_TRUE(wm->sizes->seenSmallest.count("com.a.app")) << "the sizes seen stay";
    EXPECT_NE(logText().find("learned minimum for com.b.app cleared by hand (640\u00d7480)"), std::string::npos);
    // The first `clear-all` removes com.a.app and the second finds nothing. Both save, which with
    // the single clear above makes three.
    check(*this, "minimums", {{{"clear-all"}, true, 0, R"({"cleared_all":1})"}, {{"clear-all"}, true, 0, R"({"cleared_all":0})"}});
    EXPECT_EQ(wm->persistCount(), saved + 3) << "clear-all saves even when nothing was learned";
    EXPECT_NE(logText().find("all 0 learned minimums cleared by hand"), std::string::npos);
}

TEST_F(CommsFind, FindRanksAndGoes) {
    pid_t editor = launch("Editor");
    pid_t viewer = launch("Viewer");
    uint32_t notes = open(editor, CGRect(100, 100, 500, 400), "notes");
    uint32_t photo = open(viewer, CGRect(300, 200, 500, 400), "photo");
    startManager();
    json all = json::parse(run("find").data);
    EXPECT_EQ(all.size(), 2u) << "the empty query lists every candidate";
    // Part of a word is enough: "pho" finds the title "photo" and leaves out the other window.
    json hits = json::parse(run("find", {"pho"}).data);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], (json{{"id", photo}, {"app", "Viewer"}, {"title", "photo"}, {"workspace", 1}}));
    // `--go` may stand anywhere among the words. What remains, "notes", is the query, and its best
    // hit is also the window to go to.
    CommandResult went = run("find", {"--go", "notes", "--go"});
    ASSERT_TRUE(went.ok);
    EXPECT_EQ(json::parse(went.data)[0]["id"], notes) << "both --go words are taken out of the query";
    // The focus is checked only after the simulated desk has run for half a second.
    advance(*wm, 0.5);
    EXPECT_EQ(wm->focused, std::optional<WindowID>(notes));
    // With `--go` a query without a match fails with code 1, since there is no window to go to.
    // Without it, as in the last line, the same kind of miss is just an empty list.
    CommandResult none = run("find", {"--go", "zz", "top"});
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(json::parse(none.data), "find: nothing matches \"zz top\"");
    EXPECT_EQ(run("find", {"zz"}).data, "[]");
}

}  // namespace
}  // namespace vorn::test
