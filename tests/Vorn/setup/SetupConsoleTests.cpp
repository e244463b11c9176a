// The setup console against the stand-in plexa service through the real shell: rows and notes from
// the status, the provider adopted into a real vorn.toml only when ready in quiet mode, the steps
// with their notes, and the pairing shape shown, spoken and hidden after its time.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "Platform/audio/SpeechSynthesizer.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/ui/Event.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/setup/SetupConsole.h"
#include "Vorn/setup/SetupConsoleView.h"
#include "Vorn/base/Log.h"
#include "support/PrivateRun.h"
#include "FakeChrome.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using StepState = MessagesSetup::StepState;

// The stand-in service: the only one that writes a log.
const std::string kFakePlexa = std::string(VORN_FIXTURES_DIR) + "/messages/fake-plexa";

std::string readyStatus(const std::string& provider, const std::string& mode = "quiet") {
    nlohmann::json s = {{"v", 1},
                        {"state", "ok"},
                        {"steps", {{{"id", "cookies"}, {"ok", true}}, {{"id", "pairing"}, {"ok", true}}, {{"id", "bridge"}, {"ok", true}}}},
                        {"driver", {{"mode", mode}}},
                        {"provider", provider}};
    return s.dump();
}

struct SetupConsoleTest : ::testing::Test {
    test::TempDir home{"vorn-setupcon"};
    test::ScopedEnv env{"HOME", home.path()};
    test::TempDir scenario{"vorn-plexa"};
    test::ScopedEnv plexa{"FAKE_PLEXA", scenario.path()};
    // The spoken shape goes to a file, not to a sound server that would write into the home.
    test::ScopedEnv speech{"VORN_SPEECH_WAV", scenario / "spoken.wav"};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000.0);
    RunLoop loop{clock};
    std::unique_ptr<AppConfig> config;
    std::shared_ptr<SetupConsole> console;
    int ready = 0, opened = 0;
    int refreshes = 0;  // status runs of the stand-in service the test asked for

    void SetUp() override {
        RunLoop::setMain(&loop);
        UserDefaults::resetStandard();
        Log::resetForTesting();
        SpeechSynthesizer::reset();
        UserDefaults::standard().setString("messages.setupService", kFakePlexa);
        std::filesystem::create_directories(home / ".config/vorn");
        config = std::make_unique<AppConfig>(home / ".config/vorn/vorn.toml", loop);
        config->reload(AppConfig::ReloadCause::launch);
        console = std::make_shared<SetupConsole>();
        console->config = config.get();
        console->onReady = [this] { ++ready; };
        console->onOpenMessages = [this] { ++opened; };
    }
    void TearDown() override {
        console.reset();
        loop.drain();
        RunLoop::setMain(nullptr);
        UserDefaults::resetStandard();
        // The service runs and the speaker are not waited for by the console (the speaker is detached):
        // they end before the scenario and the home go, or one would write into a removed folder. Every
        // step the service ran is followed by a status run the test did not wait for, started from a
        // thread of the console's: until it has written its line it carries no mark to be found by, so
        // the runs are over once every status run asked for is in the log and no run is left.
        EXPECT_TRUE(test::eventually([&] { return statusRunsLogged() && test::processesMarked("FAKE_PLEXA", scenario.path()).empty(); },
                                     10, [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }));
        for (int pid : test::processesMarked("FAKE_PLEXA", scenario.path())) ::kill(pid, SIGKILL);
    }
    // Whether the service's log holds a status run for each refresh the test asked for and each step
    // the service ran (each run writes its arguments there first).
    bool statusRunsLogged() const {
        int status = 0, steps = 0;
        std::ifstream in(scenario / "log");
        for (std::string line; std::getline(in, line);) ++(line.rfind("status", 0) == 0 ? status : steps);
        return status >= refreshes + steps;
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(scenario / name) << text; }
    bool pump(const std::function<bool()>& until) { return test::eventually(until, 20, [this] { loop.runOnce(0.02); }); }
    // Refreshes and waits for the status to be applied.
    void refreshed() {
        if (UserDefaults::standard().string("messages.setupService") == kFakePlexa) ++refreshes;
        console->rows.clear();
        console->refresh();
        ASSERT_TRUE(pump([&] { return !console->rows.empty(); }));
    }
    std::string log() {
        std::ifstream in(Log::dir() + "/vorn.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(SetupConsoleTest, AReadyQuietServiceHasItsProviderWrittenOnce) {
    const std::string provider = "FAKE=\"a b\" /opt/provider --json";
    write("status", readyStatus(provider));
    refreshed();
    EXPECT_EQ(config->effective().messagesProvider, provider);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(console->note, SetupConsole::readyNote);
    EXPECT_TRUE(console->openVisible);
    AppConfig reread(home / ".config/vorn/vorn.toml", loop);
    reread.reload(AppConfig::ReloadCause::launch);
    EXPECT_EQ(reread.effective().messagesProvider, provider) << "the quote survives the file";
    refreshed();
    EXPECT_EQ(ready, 1) << "the same provider is not written again";
    for (const auto& row : console->rows) EXPECT_EQ(row.state, StepState::done) << row.id;

    // The OPEN MESSAGES button, as drawn, opens the tile.
    console->card()->setFrame(CGRect(0, 0, 760, 620));
    Bitmap target(760, 620);
    GraphicsContext ctx(target);
    console->card()->draw(ctx, console->card()->bounds());
    ASSERT_FALSE(console->card()->openButton.isEmpty());
    console->openMessages();
    EXPECT_EQ(opened, 1);
}

TEST_F(SetupConsoleTest, WithoutQuietModeOrAnAnswerNothingIsAdopted) {
    write("status", readyStatus("/opt/provider", "loud"));
    refreshed();
    EXPECT_FALSE(config->effective().messagesProvider);
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(console->note.rfind("The bridge is running WITHOUT quiet mode", 0), 0u);
    EXPECT_NE(log().find("setup: messages bridge reports mode loud \u2014 not marked ready"), std::string::npos);

    write("status", "not json");
    write("status.status", "4");
    refreshed();
    EXPECT_EQ(console->note, "The messages service didn't answer in the expected shape (exit 4).");
    EXPECT_FALSE(console->openVisible);

    UserDefaults::standard().setString("messages.setupService", home / "no-such-plexa");
    refreshed();
    EXPECT_EQ(console->note, "The messages service wasn't found: " + home / "no-such-plexa");
    ASSERT_FALSE(console->rows.empty());
    EXPECT_EQ(console->rows[0].action.kind, MessagesSetup::Row::Action::Kind::install);
    console->rowAction(0);
    EXPECT_EQ(console->note.rfind("The messages service isn't published yet.", 0), 0u);
}

// The sign-in row's note tells what happened: Chrome opened in its profile, or why it did not.
TEST_F(SetupConsoleTest, TheSignInNoteNeverClaimsABrowserThatWasNotStarted) {
    write("status", R"({"v":1,"state":"setup","steps":[{"id":"cookies","ok":false},{"id":"pairing","ok":false}]})");
    refreshed();
    // The install row first (done), then the sign-in row of the cookies step.
    ASSERT_GE(console->rows.size(), 2u);
    ASSERT_EQ(console->rows[1].action.kind, MessagesSetup::Row::Action::Kind::signIn);
    test::FakeChrome machine;
    for (const auto& c : machine.cases()) {
        test::ScopedEnv path("PATH", c.path), allow("VORN_OPEN_URLS", c.allow);
        console->rowAction(1);
        EXPECT_EQ(console->note, c.refusal.empty() ? "Chrome opened in its own profile, \"Vorn Messages\". Sign in to your Google "
                                                     "account there, close that window, then come back here and press RUN."
                                                   : c.refusal)
            << c.path;
    }
}

TEST_F(SetupConsoleTest, StepsRunOneAtATimeWithTheirNotes) {
    write("status", R"({"v":1,"state":"setup","steps":[{"id":"cookies","ok":true},{"id":"pairing","ok":true},{"id":"bridge","ok":false}]})");
    refreshed();
    write("install", R"({"ok":true})");
    write("install.status", "3");
    write("install.sleep", "0.3");
    write("status.sleep", "1");
    console->run("bridge");
    EXPECT_TRUE(console->busy);
    console->run("pairing");
    ASSERT_TRUE(pump([&] { return !console->busy; }));
    EXPECT_EQ(console->note, "bridge failed (exit 3).") << "until the next status replaces it";
    std::ifstream in(scenario / "log");
    std::string calls(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(calls.find("pair"), std::string::npos) << "a second RUN while busy is ignored";
    EXPECT_NE(log().find("setup: messages bridge \u2192 exit 3"), std::string::npos);

    write("cookies", R"({"ok":false,"detail":"no cookies yet"})");
    console->run("cookies");
    ASSERT_TRUE(pump([&] { return !console->busy; }));
    EXPECT_EQ(console->note, "no cookies yet");
}

TEST_F(SetupConsoleTest, PairingShowsAndSpeaksTheShapeUntilItExpires) {
    write("status", R"({"v":1,"state":"setup","steps":[{"id":"cookies","ok":true},{"id":"pairing","ok":false}]})");
    refreshed();
    // The last event has no line feed.
    write("pair", "{\"shape\":\"Circle\",\"expires_in\":20}\n{\"paired\":true}");
    write("pair.status", "1");
    console->run("pairing");
    EXPECT_EQ(console->note, "Getting a shape from the service\u2026");
    ASSERT_TRUE(pump([&] { return console->shape.has_value(); }));
    EXPECT_EQ(*console->shape, "Circle");
    EXPECT_EQ(SpeechSynthesizer::spoken(), std::vector<std::string>{"Tap the circle on your phone"});
    ASSERT_TRUE(pump([&] { return !console->busy; }));
    EXPECT_FALSE(console->shape) << "the end event hides it";
    EXPECT_EQ(console->note, "Paired.") << "a failing pairing exit adds no note of its own";

    write("pair", "{\"shape\":\"star\",\"expires_in\":20}\n");
    console->run("pairing");
    ASSERT_TRUE(pump([&] { return !console->busy; }));
    ASSERT_TRUE(console->shape);
    loop.advance(19);
    EXPECT_TRUE(console->shape);
    loop.advance(1.5);
    EXPECT_FALSE(console->shape) << "hidden 20 s after the event";
}

TEST_F(SetupConsoleTest, RowsScrollInAShortSlotAndOnlyWhatShowsTakesClicks) {
    write("status", R"({"v":1,"state":"setup","steps":[{"id":"cookies","ok":true},{"id":"pairing","ok":true},{"id":"bridge","ok":false}]})");
    refreshed();
    auto card = console->card();
    ASSERT_EQ(console->rows.size(), 4u);
    auto drawAt = [&](double height) {
        card->setFrame(CGRect(0, 0, 760, height));
        Bitmap target(760, static_cast<int>(height));
        GraphicsContext ctx(target);
        card->draw(ctx, card->bounds());
    };
    auto wheel = [&](double dy) {
        Event e;
        e.type = EventType::scrollWheel;
        const CGRect slot = card->rowsSlot();
        e.locationInWindow = card->convertToWindow(CGPoint{slot.midX(), slot.midY()});
        e.scrollingDeltaY = dy;
        card->scrollWheel(e);
    };

    // The slot lies between the section (top 80) and the note, the shape and their margins, and is
    // never under 60 points high, even when that takes it over the section.
    struct Slot {
        double height;
        bool shape, note;
        double top, slotHeight;
    };
    for (const Slot& c : std::vector<Slot>{{620, false, false, 80, 524}, {620, true, false, 80, 444}, {620, false, true, 80, 468},
                                           {200, false, false, 80, 104}, {150, false, false, 74, 60}}) {
        console->shape = c.shape ? std::optional<std::string>("CIRCLE") : std::nullopt;
        console->note = c.note ? "a note" : "";
        drawAt(c.height);
        EXPECT_DOUBLE_EQ(card->rowsSlot().minY(), c.top) << c.height << c.shape << c.note;
        EXPECT_DOUBLE_EQ(card->rowsSlot().height(), c.slotHeight) << c.height << c.shape << c.note;
    }
    console->shape.reset();
    console->note.clear();

    // A tall card shows every row and does not scroll.
    drawAt(620);
    wheel(-400);
    EXPECT_EQ(card->rowsOffset(), 0);
    ASSERT_FALSE(card->rowButtons[3].isEmpty()) << "the due bridge row's RUN";

    // A short one shows the first rows; the bridge row's button lies below and takes no click.
    drawAt(200);
    ASSERT_GT(card->rowsHeight(), card->rowsSlot().height());
    EXPECT_TRUE(card->rowButtons[3].isEmpty());
    wheel(-10000);
    EXPECT_DOUBLE_EQ(card->rowsOffset(), card->rowsHeight() - card->rowsSlot().height()) << "stops at the last row";
    drawAt(200);
    const CGRect run = card->rowButtons[3];
    ASSERT_FALSE(run.isEmpty());
    EXPECT_TRUE(card->rowsSlot().intersection(run) == run) << "scrolled fully into the slot";
    wheel(10000);
    EXPECT_EQ(card->rowsOffset(), 0);
    drawAt(200);
    Event click;
    click.type = EventType::leftMouseDown;
    click.locationInWindow = card->convertToWindow(CGPoint{run.midX(), run.midY()});
    card->mouseDown(click);
    EXPECT_FALSE(console->busy) << "where the button was before scrolling back, nothing";

    wheel(-10000);
    drawAt(200);
    write("install", R"({"ok":true})");
    card->mouseDown(click);
    EXPECT_TRUE(console->busy) << "the scrolled-in RUN runs the bridge step";
    ASSERT_TRUE(pump([&] { return !console->busy; }));
}

}  // namespace
}  // namespace vorn
