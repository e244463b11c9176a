/*
 * Gives shell tests a full delegate without touching the real system. The fixture clears
 * process-wide state, then hands the delegate a bundle of closures and fakes. The desk, the
 * hot-key fake and many of the closures write to one shared list of strings, so a test can check
 * the order of calls across them. The checker and the installer's download answer through the run
 * loop, so their results show after the test drains or settles it. Script the fields and fakes
 * first, then call startDesk or launch, which build the services.
 */
#pragma once
// A delegate on a manual clock with a private home, a fake desk that records every call it gets, and
// fakes for the hot-key registry, the update checker and installer; alerts answer from the responder.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/ui/Alert.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/StatusItem.h"
#include "Platform/ui/URLOpener.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/shell/AppDelegate.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/PerfStill.h"
#include "Vorn/theme/Theme.h"
#include "support/TestSupport.h"

namespace vorn::test {

// Every call of the desk, in order, as the stand-in names it.
struct FakeShellDesk : ShellDesk {
    // Holds a reference to the caller's list, so the list must outlive the desk. In the fixture it
    // is a member, and TearDown drops the delegate before members go.
    explicit FakeShellDesk(std::vector<std::string>& calls) : calls(calls) {}
    std::vector<std::string>& calls;
    std::optional<uint32_t> focusedWindow;
    bool video = false, bridge = false, link = false;
    std::set<std::string> panels;
    // Two screens side by side: "side" starts at x 1440, where "main" ends, so x 1500 lies 60 into
    // it. The order counts, as mainDisplay reports the first entry.
    std::vector<TargetDisplay::Candidate> screens{{"main", {0, 0, 1440, 900}}, {"side", {1440, 0, 1280, 800}}};
    // Windows not entered here have no display. A test that sets focusedWindow and wants it to
    // pick a screen needs an entry for the same id.
    std::map<uint32_t, std::string> windowDisplay;
    std::map<std::string, LayoutModel> models;
    std::shared_ptr<CommsWatcher> commsWatcher;

    // The queries below answer from the fields without recording, so reading desk state does not
    // disturb an expected call list.
    void standIn(const std::string& call) override { calls.push_back(call); }
    int screenCount() const override { return int(screens.size()); }
    std::optional<uint32_t> focused() const override { return focusedWindow; }
    bool hasVideo() const override { return video; }
    bool bridgeOpen() const override { return bridge; }
    bool linkOpen() const override { return link; }
    std::set<std::string> openWebPanels() const override { return panels; }
    std::optional<std::string> displayOf(uint32_t id) const override {
        auto it = windowDisplay.find(id);
        return it == windowDisplay.end() ? std::nullopt : std::optional(it->second);
    }
    std::vector<TargetDisplay::Candidate> displays() const override { return screens; }
    // The empty check guards screens[0], which is undefined on an empty vector, for tests that
    // take the screens away.
    std::optional<std::string> mainDisplay() const override { return screens.empty() ? std::nullopt : std::optional(screens[0].key); }
    // A constant that matches the 900 height of "main" in screens. It does not follow when a test
    // changes that list.
    double primaryHeight() const override { return 900; }
    // Returns a copy, so what the caller does to it leaves the scripted model as it was.
    std::optional<LayoutModel> layoutModel(const std::string& key) override {
        auto it = models.find(key);
        return it == models.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<Rect> cogRect(const std::string&) const override { return Rect{10, 850, 30, 20}; }
    // Null until a test gives the desk a watcher, usually in prepareDesk. The desk keeps its share
    // of the ownership; the caller just borrows.
    CommsWatcher* comms() override { return commsWatcher.get(); }
};

struct FakeHotkeys : HotkeyRegistry {
    // Creation itself goes on the list, so a test can see when the registry was made relative to
    // the desk's calls.
    explicit FakeHotkeys(std::vector<std::string>& calls) : calls(calls) { calls.push_back("Hotkeys(handler:bindings:)"); }
    std::vector<std::string>& calls;
    std::map<Hotkeys::Action, std::string> chords;
    void apply(const std::map<std::string, std::string>&) override { calls.push_back("hotkeys.apply(bindings:)"); }
    std::optional<std::string> chordText(Hotkeys::Action a) const override {
        auto it = chords.find(a);
        return it == chords.end() ? std::nullopt : std::optional(it->second);
    }
};

struct ScriptedChecker : UpdateChecker {
    explicit ScriptedChecker(RunLoop& loop) : loop(loop) {}
    RunLoop& loop;
    std::string running = "1.2.0";
    // Starts as a failure, so a test that forgets to script an answer sees "not scripted" and not
    // a made-up version.
    Result<Feed, std::string> answer = unexpected(std::string("not scripted"));
    int checks = 0;
    void check(Completion completion) override {
        ++checks;
        // Copied before posting: changing answer after check() does not alter a reply already on
        // its way.
        auto a = answer;
        loop.post([completion, a] { completion(a); });
    }
    std::string current() const override { return running; }
};

struct ScriptedInstaller : Installer {
    explicit ScriptedInstaller(RunLoop& loop) : loop(loop) {}
    RunLoop& loop;
    Result<std::string, std::string> downloaded = std::string("/tmp/vorn-update.zip");
    Result<std::string, std::string> verified = std::string("/tmp/Vorn.app");
    // A default Result<void> is a success, like the two paths above, so an unscripted install runs
    // through and a failure test overrides a single field.
    Result<void, std::string> swapped = {};
    bool holdDownload = false;  // the download never answers (an install stays in flight)
    std::vector<std::string> calls;
    void download(const UpdateChecker::Feed& feed, std::function<void(Result<std::string, std::string>)> done) override {
        // Recorded before the hold is looked at, so a held download still counts as a call. Its
        // done callback is dropped and cannot be released later.
        calls.push_back("download " + feed.url);
        if (holdDownload) return;
        auto d = downloaded;
        loop.post([done, d] { done(d); });
    }
    Result<std::string, std::string> verify(const std::string& zip) override {
        // Answers directly, with no trip through the loop. The recorded path shows that the
        // download's result was passed on.
        calls.push_back("verify " + zip);
        return verified;
    }
    Result<void, std::string> installAndRelaunch(const std::string& app) override {
        calls.push_back("install " + app);
        return swapped;
    }
};

// Member order matters, because C++ builds them from top to bottom: home must exist before env
// takes its path, and clock before loop uses it.
struct ShellTest : ::testing::Test {
    TempDir home{"vorn-shell"};
    ScopedEnv env{"HOME", home.path()};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RunLoop loop{clock};
    std::unique_ptr<AppConfig> config;
    std::vector<std::string> calls;
    bool trusted = true;
    // Three states: empty is distinct from false, which the menu test turns into "Developer Tools
    // off".
    std::optional<bool> developerTools;
    std::shared_ptr<ScriptedChecker> checker;
    std::shared_ptr<ScriptedInstaller> installer;
    std::shared_ptr<AgentHelper> helper;
    std::string spectrumState = "running";
    std::vector<std::string> profiles;
    std::vector<std::string> snaps;
    CGPoint mouse{100, 800};
    int terminations = 0;
    std::shared_ptr<AppDelegate> delegate;
    // Borrowed pointer, null until makeDesk runs. The desk belongs to whoever took the unique_ptr,
    // so do not use this after the delegate is reset. The same holds for keys.
    FakeShellDesk* desk = nullptr;
    FakeHotkeys* keys = nullptr;
    std::function<void(FakeShellDesk&)> prepareDesk;

    void SetUp() override {
        RunLoop::setMain(&loop);
        Log::resetForTesting();
        UserDefaults::resetStandard();
        AlertResponder::reset();
        URLOpener::reset();
        StatusBar::system().reset();
        Theme::resetForTesting();
        Theme::plain = false;
        Theme::cassette = false;
        PerfStill::resetForTesting();
        ConsoleWindow::spectrumOn = false;
        // Created after the resets and not yet given to a delegate, so a test can still change any
        // field before it starts one. configText reads the same path.
        config = std::make_unique<AppConfig>(home / ".config/vorn/vorn.toml", loop);
        checker = std::make_shared<ScriptedChecker>(loop);
        installer = std::make_shared<ScriptedInstaller>(loop);
    }
    void TearDown() override {
        // First to go, as its services hold a raw pointer to config and closures over this
        // fixture. Config follows while the loop it was given is still the main one.
        delegate.reset();
        StatusBar::system().reset();
        AlertResponder::reset();
        PerfStill::resetForTesting();
        config.reset();
        RunLoop::setMain(nullptr);
        Log::resetForTesting();
        UserDefaults::resetStandard();
    }

    // Closures that capture this read the fields when called, so a later change to trusted, mouse
    // or profiles takes effect. The checker, installer and helper pointers are copied here, so
    // replace those before the delegate is made.
    ShellServices services() {
        ShellServices s;
        s.config = config.get();
        s.isTrusted = [this](bool prompt) {
            calls.push_back(prompt ? "trusted?(prompt)" : "trusted?");
            return trusted;
        };
        s.developerTools = [this] { return developerTools; };
        s.makeDesk = [this]() -> std::unique_ptr<ShellDesk> {
            auto d = std::make_unique<FakeShellDesk>(calls);
            // The raw pointer is kept and prepareDesk runs before ownership is handed over, so the
            // desk's new owner first sees it fully scripted.
            desk = d.get();
            if (prepareDesk) prepareDesk(*d);
            return d;
        };
        s.makeHotkeys = [this](HotkeyRegistry::Handler,
                               const std::map<std::string, std::string>&) -> std::unique_ptr<HotkeyRegistry> {
            auto k = std::make_unique<FakeHotkeys>(calls);
            keys = k.get();
            return k;
        };
        s.updater = checker;
        s.installer = installer;
        s.agentHelper = helper;
        s.updateSite = "https://updates.example.test/";
        s.reevaluateSoftVolume = [this] { calls.push_back("SoftVolume.reevaluate()"); };
        s.refreshWake = [this] { calls.push_back("WakeListener.refresh()"); };
        s.leader = [this] { calls.push_back("keyUX.leader()"); };
        s.toggleCheatSheet = [this] { calls.push_back("keyUX.toggleCheatSheet()"); };
        s.startRemote = [this]() -> Result<void, std::string> {
            calls.push_back("RemoteServer.start()");
            // Starting the remote fails for every test on this fixture, after the attempt is
            // recorded.
            return unexpected(std::string("port busy"));
        };
        s.applySpectrum = [this](bool on) { calls.push_back(std::string("AudioSpectrum.apply(") + (on ? "true" : "false") + ")"); };
        s.spectrumState = [this] { return spectrumState; };
        // Records just the number of ids: three of them give "videoIDs=3".
        s.setVideoIDs = [this](const std::vector<std::string>& ids) { calls.push_back("videoIDs=" + std::to_string(ids.size())); };
        s.cloudflareTokenPresent = [] { return false; };
        s.setSnap = [this](bool on) {
            // Goes to its own list, so snap changes do not show up in calls.
            snaps.push_back(on ? "on" : "off");
            return std::vector<std::string>{};
        };
        s.tileProfiles = [this] { return profiles; };
        s.mouseLocation = [this] { return mouse; };
        s.openURL = [](const std::string& url) { return URLOpener::open(url); };
        s.activate = [] {};
        s.terminate = [this] { ++terminations; };
        return s;
    }

    void makeDelegate() { delegate = AppDelegate::make(services(), loop); }
    // The delegate with its status item and a started desk, without the launch sequence.
    void startDesk() {
        makeDelegate();
        delegate->setupStatusItem();
        delegate->start();
    }
    void launch() {
        makeDelegate();
        delegate->applicationDidFinishLaunching();
    }
    // A log file that does not exist reads as empty text, so logged() gives false and not an
    // error.
    std::string log() const { return readWholeFile(home / "Library/Logs/Vorn/vorn.log").value_or(""); }
    bool logged(const std::string& line) const { return log().find(line) != std::string::npos; }
    // Runs the loop until `condition` holds (background queues post their results to it).
    bool settle(const std::function<bool()>& condition, double seconds = 10) {
        return eventually(condition, seconds, [this] { loop.runOnce(0.005); });
    }
    std::string configText() const { return readWholeFile(home / ".config/vorn/vorn.toml").value_or(""); }
    // Empties the list in place; the fakes hold references to it and go on recording.
    void clearCalls() { calls.clear(); }
};

}  // namespace vorn::test
