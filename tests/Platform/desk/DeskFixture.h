#pragma once
// A desk on a main loop with a manual clock, installed as the current desk for one test.
#include <gtest/gtest.h>

#include <memory>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/simdesk/Desk.h"

namespace vorn::test {

class DeskFixture : public ::testing::Test {
protected:
    // A desk with one 1440 × 900 display, or with none at all.
    explicit DeskFixture(bool withDisplay = true) {
        RunLoop::setMain(&loop);
        desk = std::make_shared<Desk>(loop);
        Desk::install(desk);
        if (!withDisplay) return;
        DeskDisplay main;
        main.frame = CGRect(0, 0, 1440, 900);
        main.name = "Built-in Display";
        main.builtin = true;
        desk->setDisplays({main});
        loop.drain();
    }
    ~DeskFixture() override {
        // Jobs still queued on the loop may point at a test's locals: they are dropped, not run.
        desk->waitEventsRouted();
        Desk::install(nullptr);
        desk.reset();
        RunLoop::setMain(nullptr);
    }

    pid_t launchApp(const std::string& name, std::string bundle = "") {
        DeskApplication app;
        app.name = name;
        app.bundle = bundle.empty() ? "com.example." + name : bundle;
        return desk->launch(app);
    }
    uint32_t openWindow(pid_t pid, CGRect frame, const std::string& title = "Untitled") {
        DeskWindow w;
        w.pid = pid;
        w.bounds = frame;
        w.title = title;
        return desk->openWindow(w).value_or(0);
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RunLoop loop{clock};
    std::shared_ptr<Desk> desk;
};

}  // namespace vorn::test
