/*
 * Sends commands, as a verb and its words, through CommandTable::dispatch against a fake desk and
 * checks the three parts of the reply: ok, the code and the data, which is JSON text. Tables of
 * cases cover the replies to good and bad words; a desk that records its calls shows which verbs
 * are passed on to it and with which words; a plain fake desk shows how the same verbs are
 * refused. Expected counts of verbs and actions are fixed numbers, so adding or removing one means
 * changing them here as well.
 */
#include <gtest/gtest.h>

#include <set>

#include "Vorn/control/CommandTable.h"
#include "Vorn/control/ControlTestSupport.h"
#include "VornCore/theme/Palette.h"

namespace vorn {
namespace {

using json = nlohmann::json;

TEST(CommandTable, InlineVerbsTable) {
    struct Case {
        std::string verb;
        std::vector<std::string> words;
        bool ok;
        int code;
        // The expected data: null means the reply is not compared, and an object with a "does" key
        // is compared only in part.
        json data;
    };
    const std::string unknownTail = "' \u2014 status windows layout workspace focus theme profile panel show ai doctor files";
    // The rows fix where a verb is strict and where it is lenient. Verbs and the words of focus
    // are case-sensitive, while do trims its action and ignores case, so " Retile " runs retile.
    // Extra words are ignored by status, focus and do, yet swap wants exactly two. workspace takes
    // 1 to 9: 0, 10 and two are refused, and +4 counts as 4. Here code 2 answers a wrong or
    // missing word, code 4 a window that is not found or not fit for the command.
    const std::vector<Case> cases = {
        {"status", {"ignored"}, true, 0, {{"windows", 2}, {"workspace", 0}}},
        {"Status", {}, false, 2, "unknown 'Status" + unknownTail},
        {"bogus", {}, false, 2, "unknown 'bogus" + unknownTail},
        {"layout", {}, true, 0, {{"layout", "dwindle"}}},
        {"windows", {}, true, 0, json::array({{{"id", 11}, {"app", "Terminal"}, {"title", "Notes"}}, {{"id", 12}, {"app", "Notes"}}})},
        {"workspace", {}, false, 2, "usage: workspace 1-9"},
        {"workspace", {"0"}, false, 2, "usage: workspace 1-9"},
        {"workspace", {"10"}, false, 2, "usage: workspace 1-9"},
        {"workspace", {"two"}, false, 2, "usage: workspace 1-9"},
        {"workspace", {"3"}, true, 0, "workspace 3"},
        {"workspace", {"+4"}, true, 0, "workspace 4"},
        {"focus", {}, false, 2, "usage: focus next|prev"},
        {"focus", {"Next"}, false, 2, "usage: focus next|prev"},
        {"focus", {"next", "x"}, true, 0, "next"},
        {"focus", {"prev"}, true, 0, "prev"},
        {"centre", {}, false, 4, "usage: centre <window-id|app> [on|off] \u2014 no such window"},
        {"centre", {"99"}, false, 4, "usage: centre <window-id|app> [on|off] \u2014 no such window"},
        {"center", {"11", "on"}, true, 0, {{"window_id", 11}, {"centre", true}}},
        {"centre", {"11", "off"}, true, 0, {{"window_id", 11}, {"centre", false}}},
        {"centre", {"11", "maybe"}, true, 0, {{"window_id", 11}, {"centre", true}}},  // toggles
        {"centre", {"13"}, false, 4, "centre needs the master-centre layout"},
        {"swap", {"11"}, false, 4, "usage: swap <window-id|app> <window-id|app>"},
        {"swap", {"11", "12", "13"}, false, 4, "usage: swap <window-id|app> <window-id|app>"},
        {"swap", {"11", "nope"}, false, 4, "usage: swap <window-id|app> <window-id|app>"},
        {"swap", {"11", "13"}, false, 4, "both windows must be tiled on the same display"},
        {"swap", {"Terminal", "Notes"}, true, 0, {{"a", 11}, {"b", 12}}},
        {"ax", {}, false, 2, "usage: ax rearm"},
        {"ax", {"rearm"}, true, 0, "re-armed \u2014 see `ax: observers re-armed` in vorn.log"},
        {"do", {"QUIT"}, false, 2, nullptr},
        {"do", {"fly"}, false, 2, nullptr},
        {"do", {" Retile ", "more"}, true, 0, {{"ran", "retile"}, {"does", nullptr}}},
        {"agent", {"list"}, false, 1,
         "usage: vorn agent state [ready|handoff|next|blocked|done] [--summary S] [--next N] [--by B] [--evidence E] "
         "[--looked L] \u00B7 vorn agent states \u00B7 vorn agent pipeline [PID]"},
        {"perf", {"bogus"}, false, 2, "usage: vorn perf still on|off|status"},
    };
    for (const auto& c : cases) {
        std::string words;
        for (const auto& w : c.words) words += " [" + w + "]";
        SCOPED_TRACE(c.verb + words);
        // A new desk for each case keeps whatever one command changes out of the next; the toggle
        // row counts on window 11 starting uncentred.
        test::FakeDesk desk;
        auto r = CommandTable::dispatch(c.verb, c.words, desk);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.code, c.code);
        // json::parse throws on malformed text, so even the replies that are not compared must be
        // valid JSON.
        json data = json::parse(r.data);
        if (c.data.is_null()) continue;
        if (c.data.is_object() && c.data.contains("does")) {
            // The description is free text: only its being there as a string is checked, beside
            // the action's name in its plain form.
            EXPECT_EQ(data["ran"], c.data["ran"]);
            EXPECT_TRUE(data["does"].is_string());
            continue;
        }
        EXPECT_EQ(data, c.data);
    }
}

TEST(CommandTable, DoListAndRefusalsAndMissingCallback) {
    test::FakeDesk desk;
    for (const auto& words : {std::vector<std::string>{}, std::vector<std::string>{"--list"}}) {
        auto list = json::parse(CommandTable::dispatch("do", words, desk).data);
        ASSERT_EQ(list["actions"].size(), 64u);
        EXPECT_EQ(list["actions"][0]["action"], "toggleLayout");
        EXPECT_EQ(list["actions"][1]["binding"], "hyper r");
        EXPECT_EQ(list["excluded"], json({"quit"}));
    }
    std::string quit = json::parse(CommandTable::dispatch("do", {"QUIT"}, desk).data);
    // rfind with position 0 is a starts-with test. Together with the check of the last seven
    // characters it pins both ends of the list of valid actions, bridge to wsPrev, without
    // repeating what lies between.
    EXPECT_EQ(quit.rfind("quit is hotkey and menu only \u2014 valid: bridge ", 0), 0u);
    EXPECT_EQ(quit.substr(quit.size() - 7), " wsPrev");
    EXPECT_TRUE(desk.performed.empty());

    CommandTable::dispatch("do", {"ws2"}, desk);
    EXPECT_EQ(desk.performed, std::vector<Hotkeys::Action>{Hotkeys::Action::ws2});
    // Without its callback the desk can't run actions: the reply is code 3, and the size of 1
    // checked below is still the ws2 from before.
    desk.callback = false;
    auto none = CommandTable::dispatch("do", {"retile"}, desk);
    EXPECT_EQ(none.code, 3);
    EXPECT_EQ(json::parse(none.data), "dispatch unavailable");
    EXPECT_EQ(desk.performed.size(), 1u);

    // While the screen is locked the window list can't be vouched for, so the verb is refused with
    // code 7 and gives the last known count, 2, in place of the list.
    desk.locked = true;
    auto locked = CommandTable::dispatch("windows", {}, desk);
    EXPECT_FALSE(locked.ok);
    EXPECT_EQ(locked.code, 7);
    EXPECT_EQ(json::parse(locked.data),
              json({{"verdict", "UNVERIFIABLE"},
                    {"reason", "screen locked"},
                    {"last_known", 2},
                    {"falsifier", "ioreg -n Root -d1 | grep CGSSessionScreenIsLocked  # Yes \u2192 locked"}}));
}

TEST(CommandTable, EveryVerbHasAUsageAndAHandlerAndTheUnknownReplyNamesTheNamedOnes) {
    const auto& table = CommandTable::entries();
    EXPECT_EQ(table.size(), 45u);  // 44 verbs, "center" spelled twice
    std::set<std::string_view> seen;
    // Collected in table order, so the unknown reply must name these verbs in the order in which
    // the table lists them.
    std::string named;
    for (const auto& e : table) {
        SCOPED_TRACE(std::string(e.verb));
        EXPECT_TRUE(seen.insert(e.verb).second) << "listed twice";
        EXPECT_TRUE(bool(e.handler));
        // A usage text starts with its own verb, so each spelling, centre and center, needs a text
        // of its own.
        EXPECT_EQ(e.usage.substr(0, e.verb.size()), e.verb) << e.usage;
        EXPECT_EQ(CommandTable::usage(e.verb), e.usage);
        if (e.named) named += " " + std::string(e.verb);
    }
    EXPECT_EQ(named, " status windows layout workspace focus theme profile panel show ai doctor files");
    test::FakeDesk desk;
    EXPECT_EQ(json::parse(CommandTable::dispatch("nope", {}, desk).data), "unknown 'nope' \u2014" + named);
    EXPECT_EQ(CommandTable::answerFromWords("nope", {}), CommandTable::dispatch("nope", {}, desk));
    EXPECT_EQ(CommandTable::usage("nope"), "");
}

// Every verb that runs on the window manager reaches it through the desk's control interface, with
// its words unchanged, on the call named after it.
TEST(CommandTable, DeskVerbsReachTheirOwnCallOfTheDesk) {
    struct RecordingDesk : test::FakeDesk {
        std::vector<std::string> calls;
        std::vector<std::string> heard;
        // Keeps the name of each call and the words of the last one, and returns the name as the
        // reply. Calls without words leave heard empty. The names are spelled like the verbs in
        // the table, which lets the test compare them directly.
        CommandResult record(const char* call, const std::vector<std::string>& words = {}) {
            calls.emplace_back(call);
            heard = words;
            return CommandResult::success(call);
        }
        CommandResult cliSessions() override { return record("sessions"); }
        CommandResult cliShape(const std::vector<std::string>& w) override { return record("shape", w); }
        CommandResult cliArrange(const std::vector<std::string>& w) override { return record("arrange", w); }
        CommandResult cliUndo() override { return record("undo"); }
        CommandResult cliFeedbackReview(const std::vector<std::string>& w) override { return record("feedback-review", w); }
        CommandResult cliShow(const std::vector<std::string>& w) override { return record("show", w); }
        CommandResult cliPanel(const std::vector<std::string>& w) override { return record("panel", w); }
        CommandResult cliPowerUp() override { return record("powerup"); }
        CommandResult cliTheme(const std::vector<std::string>& w) override { return record("theme", w); }
        CommandResult cliPlain(const std::vector<std::string>& w) override { return record("plain", w); }
        CommandResult cliCassette(const std::vector<std::string>& w) override { return record("cassette", w); }
        CommandResult cliSkin(const std::vector<std::string>& w) override { return record("skin", w); }
        CommandResult cliProfile(const std::vector<std::string>& w) override { return record("profile", w); }
        CommandResult cliMessages(const std::vector<std::string>& w) override { return record("messages", w); }
        CommandResult cliSetup(const std::vector<std::string>& w) override { return record("setup", w); }
        CommandResult cliAsk(const std::vector<std::string>& w) override { return record("ask", w); }
        CommandResult cliRing(const std::vector<std::string>& w) override { return record("ring", w); }
        CommandResult cliFiles(const std::vector<std::string>& w) override { return record("files", w); }
        CommandResult cliGestures(const std::vector<std::string>& w) override { return record("gestures", w); }
        CommandResult cliThought(const std::vector<std::string>& w) override { return record("thought", w); }
        CommandResult cliAI(const std::vector<std::string>& w) override { return record("ai", w); }
        CommandResult cliMinimums(const std::vector<std::string>& w) override { return record("minimums", w); }
        CommandResult cliDoctor() override { return record("doctor"); }
        CommandResult cliCloudflare(const std::vector<std::string>& w) override { return record("cloudflare", w); }
        CommandResult cliTollo(const std::vector<std::string>& w) override { return record("tollo", w); }
        CommandResult cliComms(const std::vector<std::string>& w) override { return record("comms", w); }
        CommandResult cliFind(const std::vector<std::string>& w) override { return record("find", w); }
        CommandResult cliTerm(const std::vector<std::string>& w) override { return record("term", w); }
    };
    // A word with a space and an empty word would not survive being joined and split again, so
    // equal lists mean that the words were passed on as they came.
    const std::vector<std::string> words = {"one", "two words", ""};
    const std::set<std::string> wordless = {"sessions", "undo", "powerup", "doctor"};
    int reached = 0;
    for (const auto& e : CommandTable::entries()) {
        const std::string verb(e.verb);
        SCOPED_TRACE(verb);
        RecordingDesk desk;
        auto r = CommandTable::dispatch(verb, words, desk);
        if (desk.calls.empty()) continue;  // answered by the table or a service of its own
        ++reached;
        // Comparing the whole list also fails when a verb makes a second call.
        EXPECT_EQ(desk.calls, std::vector<std::string>{verb});
        EXPECT_EQ(r, CommandResult::success(verb));
        if (!wordless.count(verb)) EXPECT_EQ(desk.heard, words);
    }
    // The skip above would hide a verb that no longer reaches the desk; the count catches it. 28
    // is one for each override of the recording desk.
    EXPECT_EQ(reached, 28);
}

// A desk without a window manager answers the verbs that run on one with code 3, and the service
// verbs it lacks with code 5.
TEST(CommandTable, ADeskWithoutThePartsAnswersWhatItLacks) {
    // These 8 verbs and the 20 below make up the 28 that the recording desk hears. A verb gets its
    // place by its refusal: code 5 comes with the verb's own name in front, code 3 has one text
    // for all.
    const std::set<std::string> notYet = {"ai", "minimums", "doctor", "cloudflare", "tollo", "comms", "find", "term"};
    const std::set<std::string> onManager = {"sessions", "shape",   "arrange", "undo",     "feedback-review", "show", "panel",
                                             "powerup",  "theme",   "plain",   "cassette", "skin",            "profile",
                                             "messages", "setup",   "ask",     "ring",     "files",           "gestures", "thought"};
    test::FakeDesk desk;
    for (const auto& verb : onManager) {
        auto r = CommandTable::dispatch(verb, {"status"}, desk);
        EXPECT_EQ(r, CommandResult::refusal(3, "window manager unavailable")) << verb;
    }
    for (const auto& verb : notYet) {
        auto r = CommandTable::dispatch(verb, {}, desk);
        EXPECT_EQ(r, CommandResult::refusal(5, verb + ": not available yet")) << verb;
    }
}

TEST(CommandTable, ContrastAuditReportsThePaletteOrAll) {
    test::FakeDesk desk;
    // Only the lower-case word asks for all palettes; ALL falls back to the report on a single
    // one.
    auto one = CommandTable::dispatch("contrast", {"ALL"}, desk);
    json data = json::parse(one.data);
    EXPECT_EQ(data["schema"], "vorn.contrast.v1");
    EXPECT_EQ(data["palettes"].size(), 1u);
    // Whether this palette has findings is left open; what must hold is that ok means none and
    // that a finding turns the code to 3.
    EXPECT_EQ(one.ok, data["findings"].empty());
    EXPECT_EQ(one.code, one.ok ? 0 : 3);
    auto all = CommandTable::dispatch("contrast", {"all"}, desk);
    data = json::parse(all.data);
    ASSERT_EQ(data["palettes"].size(), Palette::all().size());
    for (size_t i = 0; i < Palette::all().size(); ++i) EXPECT_EQ(data["palettes"][i], Palette::all()[i].name);
    // Searched in the raw text, because parsed numbers would compare 3 and 3.0 as equal and the
    // written form would go unchecked.
    EXPECT_NE(all.data.find("\"floor\":3.0"), std::string::npos) << all.data;
    EXPECT_NE(all.data.find("\"aa\":4.5"), std::string::npos);
}

}  // namespace
}  // namespace vorn
