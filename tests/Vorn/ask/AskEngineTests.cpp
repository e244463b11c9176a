// The ask engine: every route's result row and spoken text, follow-up choices, desk-tool plans with
// the stand-in tool (runs, offers, also rows, misses), verdict looks and late answers.
#include <nlohmann/json.hpp>

#include "Vorn/ask/AskAgent.h"
#include "Vorn/ask/AskEngine.h"
#include <nlohmann/json.hpp>

#include "Platform/files/Paths.h"
#include "Platform/ui/TextField.h"
#include "Vorn/ask/AskFixture.h"
#include "Vorn/voice/MicPill.h"

namespace vorn {
namespace {

using Status = AskPanel::Status;
using Json = nlohmann::json;

// Stands in for everything the engine reaches outside itself. The hooks read the members at the
// moment they are called, so a test sets hailReply, shownLinks or played just before it asks, and
// a value stays in force until it is set again.
struct AskEngineTest : test::AskFixture {
    std::shared_ptr<AskEngine> engine;
    std::vector<std::pair<std::string, std::string>> hails;
    // What dispatch answers. "Hailed" becomes a done row with the message as its detail; a text
    // such as "Couldn't hail CODE BOT: no tab" becomes a failed row with the whole text as its
    // detail.
    std::string hailReply = "Hailed";
    std::vector<LinkFinder::Harvested> shownLinks;
    // The flag says whether the video started. With true the JSON is an object holding the id
    // under "playing"; with false it is a plain string giving the reason.
    std::optional<std::pair<bool, Json>> played;

    void SetUp() override {
        AskFixture::SetUp();
        engine = AskEngine::make({});
        // With no holder program the ask agent cannot start, so a question that no route takes
        // ends in a fixed failure row and not in a real session.
        engine->agent->holderProgram = [] { return std::optional<std::string>(); };
        engine->agents = [] { return std::vector<std::string>{"CLAUDE", "CODE BOT"}; };
        engine->dispatch = [this](const std::string& a, const std::string& t) {
            hails.push_back({a, t});
            return hailReply;
        };
        engine->links = [this](const std::optional<std::string>&) { return shownLinks; };
        engine->play = [this](const std::optional<std::string>&) { return played; };
    }
    void TearDown() override {
        // The engine goes first, while the loop and the home folder of the base fixture still
        // exist.
        engine.reset();
        AskFixture::TearDown();
    }
    // Reads the turn that is current at the time of the call. Output meant for an older turn has
    // to be looked up by that turn's own number.
    std::vector<std::string> reply() { return texts(engine->panel->replies[engine->panel->turn]); }
    // Reads the voice tool's log afresh on each call. "argv: say " is 10 characters long, so
    // substr(10) leaves just the spoken words.
    std::vector<std::string> said() {
        std::vector<std::string> out;
        std::ifstream in(home / "gorb.log");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("argv: say ", 0) == 0) out.push_back(line.substr(10));
        return out;
    }
    // The voice tool writes its log on its own time, so the loop is turned until the line shows
    // up. The match is on the whole text, not on a part of it.
    bool saidEventually(const std::string& text) {
        return pump([&] {
            auto s = said();
            return std::find(s.begin(), s.end(), text) != s.end();
        });
    }
};

TEST_F(AskEngineTest, RoutesShowTheirRows) {
    auto link = [](const char* url) { return LinkFinder::Harvested{*Url::parse(url), "from the log", std::nullopt}; };
    // before runs ahead of the question and may be null. Its changes carry over to later cases, so
    // each case about links sets shownLinks itself, even to nothing.
    struct Case {
        std::string name, question;
        std::function<void(AskEngineTest&)> before;
        std::vector<std::string> want;
        Status status;
    };
    const Case cases[] = {
        {"hail", "tell claude run the tests", nullptr, {"\u2192", "Hailed CLAUDE", "run the tests"}, Status::done},
        {"refused hail", "tell code bot hello", [](AskEngineTest& t) { t.hailReply = "Couldn't hail CODE BOT: no tab"; },
         {"\u2298", "Couldn't hail CODE BOT", "Couldn't hail CODE BOT: no tab"}, Status::failed},
        {"start", "start a session with codex in my app", nullptr,
         {"Starting a Codex session on my app isn't built yet. It's in the backlog."}, Status::working},
        {"no link 3", "open link 3 from claude", [](AskEngineTest& t) { t.shownLinks = {}; },
         {"?", "No link 3 there", "CLAUDE has 0 links."}, Status::idle},
        {"one link", "open the second link from claude", [&](AskEngineTest& t) { t.shownLinks = {link("https://a.example/x")}; },
         {"?", "No link 2 there", "CLAUDE has 1 link."}, Status::idle},
        {"no tab links", "open link", [](AskEngineTest& t) { t.shownLinks = {}; },
         {"?", "No link there", "The current DERODADODE tab has 0."}, Status::idle},
        {"opened", "open link", [&](AskEngineTest& t) { t.shownLinks = {link("https://a.example/x")}; },
         {"\u2197", "Opened a.example/x", "from the log"}, Status::done},
        {"not a web link", "open link", [&](AskEngineTest& t) { t.shownLinks = {link("file:///etc/passwd")}; },
         {"?", "Not a web link", "from the log"}, Status::idle},
        {"tv", "play this on the tv", [](AskEngineTest& t) { t.played = std::make_pair(true, Json{{"playing", "dQw4w9WgXcQ"}}); },
         {"\u25B6", "Playing on VORN\u00B7TV", "dQw4w9WgXcQ"}, Status::done},
        {"no video", "play this on the tv", [](AskEngineTest& t) { t.played = std::make_pair(false, Json("no YouTube link on the clipboard")); },
         {"?", "Nothing to play", "no YouTube link on the clipboard \u2014 copy a YouTube link, then ask again or press \u2726V."},
         Status::idle},
    };
    for (const auto& c : cases) {
        if (c.before) c.before(*this);
        // The reply is read straight after this call with no turn of the loop, so these routes
        // have to finish their row inside ask().
        engine->ask(c.question, false);
        auto r = reply();
        EXPECT_EQ(r, c.want) << c.name;
        EXPECT_EQ(engine->panel->status(), c.status) << c.name;
        EXPECT_EQ(engine->lastQuestion, c.question) << c.name;
    }
    // Only the first hail is compared; the refused one was recorded behind it, since the hook
    // notes every call before it answers.
    EXPECT_EQ(hails.front(), (std::pair<std::string, std::string>{"CLAUDE", "run the tests"}));
    EXPECT_EQ(URLOpener::opened(), std::vector<std::string>{"https://a.example/x"}) << "only the web link was opened";
}

TEST_F(AskEngineTest, SpokenOutcomesAreSaidAloud) {
    engine->ask("tell claude run the tests", true);
    EXPECT_TRUE(saidEventually("Hailed CLAUDE."));
    // The spoken sentence is a fixed one: the tool's exact reason is for the panel and is not read
    // aloud.
    played = std::make_pair(false, Json("not a YouTube link or video id: x"));
    engine->ask("play this on the tv", true);
    EXPECT_TRUE(saidEventually("There's no YouTube link on the clipboard."));
}

TEST_F(AskEngineTest, NonSpeechCloseAndTheMissingVoiceTool) {
    // A transcript that is nothing but a marker in brackets opens no turn; only the hint in the
    // field changes.
    engine->ask("[BLANK_AUDIO]", true);
    EXPECT_EQ(engine->panel->field->placeholderString, "Heard nothing \u2014 tap the mic to try again");
    EXPECT_EQ(engine->panel->turn, 0);
    EXPECT_EQ(engine->lastQuestion, "");
    // The panel has to be up first, or the check that closing hides it would prove nothing.
    engine->panel->present(std::nullopt, false);
    engine->ask("that's all", false);
    EXPECT_NE(logText().find("ask: close \u2014 conversation ended"), std::string::npos);
    // The panel goes away on a timer and not within ask(): the manual clock is moved on, and then
    // one turn of the loop runs what has come due.
    loop.advance(0.2);
    loop.runOnce(0);
    EXPECT_FALSE(engine->panel->isVisible());
    UserDefaults::standard().setString("voice.gorbBin", home / "none");
    engine->say("anything");  // nothing to run, nothing reported
}

TEST_F(AskEngineTest, DeskToolRunsAValueChoiceAndItsAlsoRow) {
    engine->ask("what is my battery", false);
    // The tool's answer arrives while the loop turns. Waiting for the number of texts and the tick
    // together avoids comparing a row that is still being filled.
    ASSERT_TRUE(pump([&] { return reply().size() == 3 && reply()[0] == "\u2713"; })) << ::testing::PrintToString(reply());
    EXPECT_EQ(reply(), (std::vector<std::string>{"\u2713", "Battery", "charge 81 % \u00B7 plugged false"}));
    EXPECT_EQ(engine->panel->status(), Status::done);

    // The question names no value, so the engine offers the record's choices and keeps them in
    // pending until the next question.
    engine->ask("turn dark mode", true);
    ASSERT_TRUE(pump([&] { return engine->pending.has_value(); }));
    EXPECT_EQ(reply(), (std::vector<std::string>{"Dark mode", "[1  On]", "[2  Off]"}));
    EXPECT_EQ(engine->panel->status(), Status::waiting);
    // Just past the 0.2 s after which listening starts again.
    loop.advance(0.25);
    ASSERT_TRUE(pump([&] { return engine->voice->listening(); })) << "a spoken offer listens again 0.2 s later";
    // The answer is passed in directly below, so the real capture is stopped before it can add
    // words of its own.
    engine->voice->cancel();
    const int offeredTurn = engine->panel->turn;
    // "on" matches the label of the first choice, and the log below shows it reaching the tool as
    // the value true. The answer gets a turn of its own, one after the offer. The fourth text,
    // [Battery], is a button for a further record.
    engine->ask("on", true);
    EXPECT_FALSE(engine->pending);
    EXPECT_EQ(engine->panel->turn, offeredTurn + 1);
    ASSERT_TRUE(pump([&] { return reply().size() >= 3 && reply()[0] == "\u2713"; })) << ::testing::PrintToString(reply());
    EXPECT_EQ(reply(), (std::vector<std::string>{"\u2713", "Dark mode", "dark true", "[Battery]"}));
    EXPECT_TRUE(saidEventually("Dark mode. dark true"));
    const std::string calls = file("kesp.log");
    EXPECT_NE(calls.find("caller=vorn-ask index=" + home.path() + "/Library/Application Support/Vorn/kesp/index.json argv: --json run appearance.dark -- true"),
              std::string::npos) << calls;
    EXPECT_NE(calls.find("argv: --json build"), std::string::npos);
}

// A run the tool cannot finish without a fix offers "Set up"; the fix runs the tool's own command
// (a leading "kesp" dropped) and then offers to run the same record again.
TEST_F(AskEngineTest, SetUpRunsTheFixAndTryAgainRunsTheRecordAgain) {
    ASSERT_TRUE(Paths::makeDirectories(home / "answers"));
    std::ofstream(home / "answers/run-state.battery.json")
        << R"({"verdict":"refused","why":"needs-shortcut","fix_command":"kesp kesp  shortcuts add battery"})" << "\n";
    test::ScopedEnv answers("KESP_DIR", home / "answers");
    // Counts the runs of this one record. Searching on from at + 1 moves past the match just
    // found; starting at the same place again would never end.
    auto runs = [&] {
        const std::string calls = file("kesp.log");
        size_t n = 0;
        for (size_t at = calls.find("argv: --json run state.battery"); at != std::string::npos;
             at = calls.find("argv: --json run state.battery", at + 1))
            ++n;
        return n;
    };

    engine->ask("what is my battery", false);
    ASSERT_TRUE(pump([&] { return reply().size() == 4; })) << ::testing::PrintToString(reply());
    EXPECT_EQ(reply(), (std::vector<std::string>{"\u2298", "Battery", "refused \u00B7 needs-shortcut", "[Set up]"}));
    EXPECT_EQ(engine->panel->status(), Status::failed);
    // Kept because the set-up and the retry both answer in this turn and open no new one.
    const int turn = engine->panel->turn;

    buttons(*engine->panel->replies[turn])[0]->fire();
    // Nothing is pending, so a typed or spoken follow-up cannot press this button by accident,
    // unlike the On and Off choices above.
    EXPECT_FALSE(engine->pending) << "set-up buttons are plain buttons";
    // Two texts and not six: the line and its button replace the four of the refusal.
    ASSERT_TRUE(pump([&] { return reply().size() == 2; })) << ::testing::PrintToString(reply());
    EXPECT_EQ(reply(), (std::vector<std::string>{"When the Shortcuts are added, try again.", "[Try again: Battery]"}));
    EXPECT_NE(file("kesp.log").find("caller=vorn-ask index=" + home.path() +
                                    "/Library/Application Support/Vorn/kesp/index.json argv: shortcuts add battery\n"),
              std::string::npos)
        << file("kesp.log");
    EXPECT_EQ(engine->panel->status(), Status::failed) << "the set-up does not change the status";
    // The fix alone does not run the record again; that waits for the next button.
    EXPECT_EQ(runs(), 1u);

    buttons(*engine->panel->replies[turn])[0]->fire();
    // The retry ends in exactly the same four texts as the first run, so the run count is what
    // tells the new answer from the old one.
    ASSERT_TRUE(pump([&] { return runs() == 2 && reply().size() == 4; })) << ::testing::PrintToString(reply());
    EXPECT_EQ(engine->panel->turn, turn) << "the retry answers in the same turn";
    EXPECT_EQ(reply(), (std::vector<std::string>{"\u2298", "Battery", "refused \u00B7 needs-shortcut", "[Set up]"}));
}

TEST_F(AskEngineTest, AMissIsLoggedAndGoesToTheAskAgent) {
    engine->ask("why is the sky blue?", false);
    ASSERT_TRUE(pump([&] { return !reply().empty() && reply()[0] == "\u2298"; })) << ::testing::PrintToString(reply());
    EXPECT_EQ(reply(), (std::vector<std::string>{"\u2298", "CLAUDE \u00B7 SONNET",
                                                 "\u2298 The ASK agent couldn't start (needs Vorn's quon holder)."}));
    EXPECT_EQ(engine->panel->status(), Status::failed);
    // The file is parsed as a single JSON value, so this also shows that the question was logged
    // once: a second line would make the parse fail.
    const Json miss = Json::parse(file("Library/Logs/Vorn/ask-misses.jsonl"), nullptr, false);
    ASSERT_TRUE(miss.is_object());
    EXPECT_EQ(miss["asked"], "why is the sky blue?");
    EXPECT_EQ(miss["at"].get<std::string>().size(), 20u);
}

TEST_F(AskEngineTest, FollowUpsPickCancelOrFallThrough) {
    // Each offer below writes its own pair of numbers, so ran tells both which offer and which
    // choice ran last; -1 means none has.
    int ran = -1, ranTurn = -1;
    engine->panel->question("which?");
    // Callbacks pair with labels by position and are given the turn they should answer in. "the
    // second one" therefore picks Sound and sets ran to 1.
    engine->offer({"Display", "Sound"}, {}, engine->panel->turn, false,
                  {[&](int t) { ran = 0, ranTurn = t; }, [&](int t) { ran = 1, ranTurn = t; }});
    engine->ask("the second one", false);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(ranTurn, engine->panel->turn);
    engine->offer({"Display", "Sound"}, {}, engine->panel->turn, false, {[&](int) { ran = 10; }, [&](int) { ran = 11; }});
    engine->ask("cancel", false);
    EXPECT_EQ(reply(), (std::vector<std::string>{"\u00B7", "Cancelled"}));
    EXPECT_FALSE(engine->pending);
    engine->offer({"Display", "Sound"}, {}, engine->panel->turn, false, {[&](int) { ran = 20; }, [&](int) { ran = 21; }});
    engine->ask("tell claude hello there", false);
    EXPECT_FALSE(engine->pending) << "an unrelated question drops the choice";
    // The question that dropped the choice was still answered in the normal way, as a hail.
    EXPECT_EQ(hails.size(), 1u);
    engine->offer({"A", "B"}, {}, engine->panel->turn, false, {[&](int) { ran = 30; }, [&](int) { ran = 31; }});
    auto shown = buttons(*engine->panel->replies[engine->panel->turn]);
    ASSERT_EQ(shown.size(), 2u);
    shown[0]->fire();
    EXPECT_EQ(ran, 30);
    EXPECT_FALSE(engine->pending) << "pressing a button clears the choice";
}

TEST_F(AskEngineTest, VerdictLooksTable) {
    struct Case {
        std::string summary, glyph;
        Status status;
        std::optional<std::string> detail;
    };
    const Case cases[] = {
        {"\u2713 verified", "\u2713", Status::done, "Done, and checked."},
        {"\u2713 verified \u00B7 3 windows", "\u2713", Status::done, "3 windows"},
        {"\u2713", "\u2713", Status::done, std::nullopt},
        {"\u2197 opened in Settings \u2014 finish there", "\u2197", Status::waiting, "opened in Settings \u2014 finish there"},
        {"\u2298 refused", "\u2298", Status::failed, "refused"},
        {"\u2260 mismatched \u00B7 x 1", "\u2260", Status::failed, "mismatched \u00B7 x 1"},
        {"? unverifiable", "?", Status::waiting, "unverifiable"},
        {"no answer from kesp", "\u2022", Status::done, "no answer from kesp"},
    };
    for (const auto& c : cases) {
        auto look = AskEngine::verdictLook(c.summary);
        EXPECT_EQ(look.glyph, c.glyph) << c.summary;
        EXPECT_EQ(look.status, c.status) << c.summary;
        EXPECT_EQ(look.detail, c.detail) << c.summary;
    }
    EXPECT_EQ(AskEngine::capitalised("allow once"), "Allow Once");
    // The label takes the model from this setting in capitals; the test of a missed question shows
    // SONNET where nothing is set.
    UserDefaults::standard().setString("ask.model", "opus");
    EXPECT_EQ(AskEngine::agentLabel(), "CLAUDE \u00B7 OPUS");
}

TEST_F(AskEngineTest, ALateAnswerLandsInItsOwnTurnAndAnExpiredTurnIsDropped) {
    engine->ask("what is my battery", false);
    // Saved before the second question, which moves the panel on while the battery run is still
    // out.
    const int first = engine->panel->turn;
    engine->ask("tell claude hi there", false);
    ASSERT_TRUE(pump([&] {
        auto t = texts(engine->panel->replies[first]);
        return !t.empty() && t[0] == "\u2713";
    }));
    EXPECT_EQ(reply(), (std::vector<std::string>{"\u2192", "Hailed CLAUDE", "hi there"})) << "the newer turn is untouched";
    // Two more turns on top of the two asked above push the first one out of the panel.
    engine->panel->question("three");
    engine->panel->question("four");
    engine->panel->line("late", false, first);
    // Looks at the newest turn, where a line without a home would land if the panel fell back to
    // the current turn.
    EXPECT_EQ(texts(engine->panel->replies[engine->panel->turn]), std::vector<std::string>{})
        << "output for a turn that left the panel is dropped";
}

}  // namespace
}  // namespace vorn
