#pragma once
// A private home and a main loop on a manual clock for the agent tile, with tabs made in code: delayed
// checks and held sends are stepped through by moving the clock. The tile's own 1 s refresh is
// stopped, so that only what a test runs reads screens or files.
#include <gtest/gtest.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/base/Log.h"
#include "support/TestSupport.h"

namespace vorn::test {

struct ManualTile : ::testing::Test {
    TempDir home{"vorn-mt"};
    ScopedEnv env{"HOME", home.path()};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RunLoop loop{clock};
    std::shared_ptr<LinkTile> tile;

    void SetUp() override {
        RunLoop::setMain(&loop);
        UserDefaults::resetStandard();
        Log::resetForTesting();
        UserDefaults::standard().setJson("hail.undoSeconds", 0);
        remake();
    }
    // A new tile in place of the one there is.
    void remake() {
        if (tile) tile->close();
        tile = LinkTile::make();
        RunLoop::main().cancel(tile->timer);
        tile->timer = 0;
    }
    void TearDown() override {
        tile->close();
        tile.reset();
        loop.drain();
        RunLoop::setMain(nullptr);
        Log::resetForTesting();
        UserDefaults::resetStandard();
    }
    // Moves the clock and runs what came due.
    void later(double seconds) {
        clock->advance(seconds);
        loop.runOnce(0);
    }
    LinkTile::Session& add(const std::string& name, AgentHost host, int64_t pid) {
        LinkTile::Session s;
        s.pid = pid;
        s.name = name;
        s.host = std::move(host);
        tile->sessions.push_back(std::move(s));
        return tile->sessions.back();
    }
    std::string log() const { return readWholeFile(Log::url()).value_or(""); }
};

}  // namespace vorn::test
