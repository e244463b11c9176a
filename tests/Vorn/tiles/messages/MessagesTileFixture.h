#pragma once
// The Messages tile without a desk: the stand-in provider through the real shell, the main loop on a
// manual clock, a temporary HOME.
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/base/Log.h"
#include "Vorn/tiles/messages/MessagesRunner.h"
#include "Vorn/tiles/messages/MessagesTile.h"
#include "tests/Vorn/tiles/messages/FakeProvider.h"

namespace vorn::test {


using json = nlohmann::json;

inline json thread(const std::string& id, const std::string& name, double ts, const std::string& source = "",
            bool canReply = true) {
    json t = {{"id", id}, {"name", name}, {"last_ts", ts}, {"can_reply", canReply}, {"last_text_preview", "hi " + name}};
    if (!source.empty()) t["source"] = source;
    return t;
}

inline std::string threadsAnswer(const std::vector<json>& list, const json& status = json::object()) {
    json out = {{"v", 1}, {"threads", list}};
    if (!status.empty()) out["status"] = status;
    return out.dump();
}

// What the application has logged so far.
inline std::string logText() {
    std::ifstream in(Log::dir() + "/vorn.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct MessagesTileTest : ::testing::Test {
    test::TempDir home{"vorn-msgtile"};
    test::ScopedEnv env{"HOME", home.path()};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RunLoop loop{clock};
    FakeProvider fake;
    std::shared_ptr<MessagesTile> tile;
    std::vector<std::pair<int, std::vector<std::string>>> reports;

    void SetUp() override {
        RunLoop::setMain(&loop);
        UserDefaults::resetStandard();
        Log::resetForTesting();
    }
    void TearDown() override {
        if (tile) tile->close();
        tile.reset();
        loop.drain();
        RunLoop::setMain(nullptr);
        UserDefaults::resetStandard();
    }
    void startTile() {
        tile = std::make_shared<MessagesTile>(fake.line());
        tile->onUnreadChange = [this](int n, const std::vector<std::string>& names) { reports.push_back({n, names}); };
        tile->start();
    }
    bool pump(const std::function<bool()>& until, double seconds = 15) {
        return test::eventually(until, seconds, [this] { loop.runOnce(0.02); });
    }
    size_t runsOf(const std::string& verb) const { return fake.runsOf(verb).size(); }
    // Waits for the provider to have been asked `verb` `n` times and for every answer to be taken.
    void settle(const std::string& verb, size_t n) {
        ASSERT_TRUE(pump([&] { return runsOf(verb) >= n && MessagesRunner::unanswered() == 0; })) << verb;
    }
};

}  // namespace vorn::test
