#pragma once
// A fixture for the window manager: a private home (defaults, log), a fresh theme, a main loop on a
// manual clock, a simulated desk with one 1440 × 900 display installed, and the window kit on an
// in-memory window server for the chrome windows. Applications and windows are made in code.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/simdesk/Desk.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/ui/LocalWindowServer.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/WindowServerLink.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/PrivateSL.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/PrivateAX.h"
#include "support/TestSupport.h"

namespace vorn::test {

struct DeskHome : ::testing::Test {
    TempDir home{"vorn-wm"};
    ScopedEnv env{"HOME", home.path()};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000.0);
    RunLoop loop{clock};
    std::shared_ptr<Desk> desk;

    DeskHome() {
        UserDefaults::resetStandard();
        Log::resetForTesting();
        Theme::resetForTesting();
        PrivateSL::resetForTesting();
        PrivateAX::resetForTesting();
        RunLoop::setMain(&loop);
        Application::resetShared();
        Application::shared().setWindowServer(std::make_shared<LocalWindowServer>());
        desk = std::make_shared<Desk>(loop);
        Desk::install(desk);
        desk->setDisplays({display(1, CGRect(0, 0, 1440, 900))});
        loop.drain();
    }
    ~DeskHome() override {
        // Queues of gone actors finish first: their work may still reach the desk. Work waiting on a
        // slow or hung application ends only as its clock moves on (answers or messaging time-outs).
        for (int i = 0; i < 400 && AXActor::queuesEnding() > 0; ++i) {
            clock->advance(0.05);
            AXActor::waitForEndingQueues(0.02);
        }
        EXPECT_TRUE(AXActor::waitForEndingQueues(10));
        desk->waitEventsRouted();
        Application::resetShared();
        Desk::install(nullptr);
        desk.reset();
        RunLoop::setMain(nullptr);
        Theme::resetForTesting();
        UserDefaults::resetStandard();
        Log::resetForTesting();
        // Whatever the test started in its home (holders, their programs) ends before the home is
        // removed, or it could write into it as it goes and keep a part of it behind.
        for (const auto& line : endProcessesOfHome(home.path(), 10 * timeScale()))
            ADD_FAILURE() << "still running in the test's home: " << line;
    }

    static DeskDisplay display(uint32_t id, CGRect frame) {
        DeskDisplay d;
        d.id = id;
        d.frame = frame;
        d.name = "Display " + std::to_string(id);
        d.vendor = 1552;
        d.model = 40000 + id;
        d.serial = 0;
        d.uuid = "UUID-" + std::to_string(id);
        return d;
    }

    pid_t launch(const std::string& name, double latency = 0) {
        DeskApplication app;
        app.name = name;
        app.bundle = "com.example." + name;
        app.latency = latency;
        return desk->launch(app);
    }
    uint32_t open(pid_t pid, CGRect frame, const std::string& title = "Untitled") {
        DeskWindow w;
        w.pid = pid;
        w.bounds = frame;
        w.title = title;
        return desk->openWindow(w).value_or(0);
    }
    CGRect frameOf(uint32_t window) const { return desk->window(window)->bounds; }

    // Moves time on in frame-sized steps; after each, every actor of `manager` finishes its queued
    // work and its answers are taken on the loop. Only for applications without latency.
    void advance(DeskCore& manager, double seconds, double step = 1.0 / 60) {
        auto idle = [&] {
            for (int round = 0; round < 3; ++round) {
                for (auto& [pid, actor] : manager.actors) actor->waitIdle();
                loop.drain();
            }
        };
        idle();
        for (double done = 0; done < seconds; done += step) {
            loop.advance(step);
            idle();
        }
    }

    std::string logText() const { return readWholeFile(Log::url()).value_or(""); }
};

}  // namespace vorn::test
