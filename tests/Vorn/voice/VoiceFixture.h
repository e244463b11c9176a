/*
 * Sets up and takes down the process-wide state that the voice tests share: HOME, the main loop,
 * the installed desk, the standard defaults, the log, the probe cache and the shared wake
 * listener. A test starts something, turns the loop with pump until a condition holds, then reads
 * back the tool's run list and the app's log from the temporary home. SetUp must run before a
 * listen starts, and TearDown undoes the same state so that the next test begins fresh.
 */
#pragma once
// A private home with the stand-in voice tool as "voice.gorbBin", a desk that allows the microphone,
// and a manual-clock main loop; the tool's script files are written through `script`.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/simdesk/Desk.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/base/Log.h"
#include "Vorn/voice/VoiceInput.h"
#include "Vorn/voice/WakeListener.h"
#include "support/TestSupport.h"

namespace vorn::test {

struct VoiceFixture : ::testing::Test {
    // Must stay the first member: the two environment overrides below take their paths from it and
    // are undone before the directory goes.
    TempDir home{"vorn-voice"};
    ScopedEnv env{"HOME", home.path()};
    ScopedEnv gorbLog{"GORB_LOG", home / "gorb.log"};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RunLoop loop{clock};
    std::shared_ptr<Desk> desk = std::make_shared<Desk>(loop);
    std::string gorb = std::string(VORN_SOURCE_DIR) + "/tests/fixtures/voice/gorb";

    void SetUp() override {
        RunLoop::setMain(&loop);
        Desk::install(desk);
        desk->setMicrophone(Desk::Microphone::authorized);
        UserDefaults::resetStandard();
        Log::resetForTesting();
        UserDefaults::standard().setString("voice.gorbBin", gorb);
        VoiceInput::resetProbeCache();
        WakeListener::resetForTesting();
    }
    void TearDown() override {
        // The listener is reset first, while the desk and main loop are still installed for
        // whatever the following loop turns run.
        WakeListener::resetForTesting();
        for (int i = 0; i < 10; ++i) loop.runOnce(0.01);
        loop.drain();
        Desk::install(nullptr);
        RunLoop::setMain(nullptr);
        UserDefaults::resetStandard();
        VoiceInput::resetProbeCache();
    }
    // Writes `lines` to a file under the home and returns its path.
    std::string script(const std::string& name, const std::vector<std::string>& lines) {
        std::ofstream out(home / name);
        for (auto& l : lines) out << l << "\n";
        return home / name;
    }
    bool pump(const std::function<bool()>& until, double seconds = 10) {
        return eventually(until, seconds, [this] { loop.runOnce(0.02); });
    }
    // One entry per line of the tool's log. A probe adds an entry as well as a listen, so tests
    // look at back() for the latest arguments.
    std::vector<std::string> runs() const {
        std::ifstream in(home / "gorb.log");
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    std::string logText() const {
        std::ifstream in(home / "Library/Logs/Vorn/vorn.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

}  // namespace vorn::test
