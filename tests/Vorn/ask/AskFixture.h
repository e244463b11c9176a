/*
 * Builds the surroundings an ask test runs in. The members point environment variables at a
 * temporary home and at tools under tests/fixtures, then SetUp installs the loop and desk
 * process-wide and clears state that an earlier test may have left. Tests turn the loop through
 * pump or directly, then read the log file or the texts and buttons found in the view tree.
 * TearDown lets queued work run before it uninstalls the desk and loop.
 */
#pragma once
// A private home on a desk of one 1440 × 900 display with a manual-clock main loop, the stand-in
// desk tool at VORN_KESP, and readers of what the ask panel shows.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/simdesk/Desk.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/ui/URLOpener.h"
#include "Vorn/ask/AskBubble.h"
#include "Vorn/ask/AskPanel.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/voice/VoiceInput.h"
#include "Vorn/voice/WakeListener.h"
#include "support/TestSupport.h"

namespace vorn::test {

struct AskFixture : ::testing::Test {
    // Members are built in this order and destroyed in reverse: home must exist before the
    // variables that hold its path, the clock before the loop, and the loop before the desk.
    TempDir home{"vorn-ask"};
    ScopedEnv env{"HOME", home.path()};
    ScopedEnv kespTool{"VORN_KESP", std::string(VORN_SOURCE_DIR) + "/tests/fixtures/kesp/kesp"};
    ScopedEnv kespLog{"KESP_LOG", home / "kesp.log"};
    ScopedEnv gorbLog{"GORB_LOG", home / "gorb.log"};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RunLoop loop{clock};
    std::shared_ptr<Desk> desk = std::make_shared<Desk>(loop);

    void SetUp() override {
        RunLoop::setMain(&loop);
        Desk::install(desk);
        DeskDisplay d;
        d.frame = CGRect(0, 0, 1440, 900);
        desk->setDisplays({d});
        desk->setMicrophone(Desk::Microphone::authorized);
        UserDefaults::resetStandard();
        Log::resetForTesting();
        URLOpener::reset();
        // Written after resetStandard, so that the reset cannot discard it.
        UserDefaults::standard().setString("voice.gorbBin", std::string(VORN_SOURCE_DIR) + "/tests/fixtures/voice/gorb");
        VoiceInput::resetProbeCache();
        WakeListener::resetForTesting();
        // The looks are static flags, and a test that changes them need not put them back.
        Theme::plain = false;
        Theme::cassette = false;
    }
    void TearDown() override {
        WakeListener::resetForTesting();
        // Callbacks already queued get their turns here, while the desk and main loop are still
        // installed.
        for (int i = 0; i < 10; ++i) loop.runOnce(0.01);
        loop.drain();
        Desk::install(nullptr);
        RunLoop::setMain(nullptr);
        UserDefaults::resetStandard();
        VoiceInput::resetProbeCache();
    }
    bool pump(const std::function<bool()>& until, double seconds = 10) {
        return eventually(until, seconds, [this] { loop.runOnce(0.02); });
    }
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::string file(const std::string& name) const {
        std::ifstream in(home / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string logText() const { return file("Library/Logs/Vorn/vorn.log"); }

    // Every text of a view's subtree in order: labels' texts and buttons' titles.
    static void texts(const View& view, std::vector<std::string>& out) {
        if (auto* l = dynamic_cast<const AskLabel*>(&view)) out.push_back(l->text());
        if (auto* b = dynamic_cast<const AskPillButton*>(&view)) out.push_back("[" + b->title() + "]");
        for (auto& sub : view.subviews()) texts(*sub, out);
    }
    static std::vector<std::string> texts(const std::shared_ptr<AskBubble>& bubble) {
        std::vector<std::string> out;
        if (bubble) texts(*bubble, out);
        return out;
    }
    static std::vector<AskPillButton*> buttons(const View& view) {
        std::vector<AskPillButton*> out;
        // The pointers are borrowed and last only as long as the view tree. The const_cast lets a
        // test call fire on a button reached through a const view.
        if (auto* b = dynamic_cast<const AskPillButton*>(&view)) out.push_back(const_cast<AskPillButton*>(b));
        for (auto& sub : view.subviews())
            for (auto* b : buttons(*sub)) out.push_back(b);
        return out;
    }
};

}  // namespace vorn::test
