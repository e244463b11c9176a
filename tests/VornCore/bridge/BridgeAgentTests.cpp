// The board row's derived texts: state, state text, uptime and the render key.
#include <gtest/gtest.h>

#include "VornCore/bridge/BridgeAgent.h"

namespace vorn {
namespace {

using State = AgentDeclaration::State;
// A fixed instant stands in for the clock, so uptimes and render keys come out the same on each
// run.
const Date now = Date(std::chrono::seconds(1'765'790'000));

// Builds a row with pid 77 and a folder whose last part, "site", supplies the label when no name
// is set. A declaration is attached only if a state is passed, and `by` is ignored without one.
// The start time stays unset, which the uptime check relies on.
BridgeAgent agent(const std::string& status, std::optional<BackgroundTask::Summary> bg = std::nullopt,
                  std::optional<State> declared = std::nullopt, std::optional<std::string> by = std::nullopt) {
    BridgeAgent a;
    a.record.pid = 77;
    a.record.cwd = "/Users/me/src/site";
    a.record.status = status;
    a.bg = std::move(bg);
    if (declared) a.declared = AgentDeclaration("s", 77, *declared, "sum", std::nullopt, by, std::nullopt, std::nullopt, now);
    return a;
}

// Work pids count up from 1 and listener pids from 10, so the two lists stay distinct for up to
// nine work tasks. Passing known = false models a process table that could not be read, which is
// different from a known but empty one.
BackgroundTask::Summary tasks(size_t work, size_t listen, bool known = true) {
    BackgroundTask::Summary s;
    s.known = known;
    for (size_t i = 0; i < work; ++i) s.work.push_back({int32_t(i + 1), BackgroundTask::Kind::work, "make"});
    for (size_t i = 0; i < listen; ++i) s.listen.push_back({int32_t(i + 10), BackgroundTask::Kind::listen, "npm run dev"});
    return s;
}

TEST(BridgeAgentRow, StateAndStateText) {
    struct Case {
        const char* what;
        BridgeAgent agent;
        std::string state, text;
    };
    // What the process reports outranks what the agent declared: busy hides a ready declaration,
    // and waiting accepts blocked but not ready. An overruled declaration also loses its arrow and
    // name. The task count covers work only, so two work tasks and one listener give ×2, while
    // listeners alone let the declaration through.
    const Case cases[] = {
        {"busy", agent("busy"), "WORKING", "WORKING"},
        {"busy and declared ready", agent("busy", std::nullopt, State::ready, "operator"), "WORKING", "WORKING"},
        {"idle undeclared", agent("idle"), "IDLE", "UNDECLARED"},
        {"idle declared ready", agent("idle", std::nullopt, State::ready, "operator"), "READY", "READY \u2192 operator"},
        {"shell before the scan saw it", agent("shell"), "BG TASK", "BG TASK"},
        {"shell with two work tasks", agent("shell", tasks(2, 1)), "BG TASK", "BG TASK \u00D72"},
        {"shell, listeners only, declared done", agent("shell", tasks(0, 2), State::done), "DONE", "DONE"},
        {"shell, table unreadable", agent("shell", tasks(0, 0, false)), "BG TASK", "BG TASK"},
        {"shell, nothing running", agent("shell", tasks(0, 0)), "IDLE", "UNDECLARED"},
        {"waiting declared blocked", agent("waiting", std::nullopt, State::blocked, "me"), "BLOCKED", "BLOCKED \u2192 me"},
        {"waiting declared ready", agent("waiting", std::nullopt, State::ready, "me"), "BLOCKED", "BLOCKED"},
        {"unknown word", agent("compacting"), "COMPACTING", "COMPACTING"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.agent.state(), c.state) << c.what;
        EXPECT_EQ(c.agent.stateText(), c.text) << c.what;
    }
}

TEST(BridgeAgentRow, LabelUptimeAndRenderKey) {
    BridgeAgent a = agent("busy");
    EXPECT_EQ(a.label(), "SITE");
    a.name = "api·2";
    EXPECT_EQ(a.label(), "API·2");
    EXPECT_EQ(a.uptime(now), "\u2014");
    // The format changes at 60 and 2880 minutes. Hours run up to 47H59, then whole days are shown:
    // 4400 / 1440 is 3.05, so 3D.
    const std::pair<int, const char*> uptimes[] = {{59, "59M"}, {60, "1H00"}, {65, "1H05"}, {2879, "47H59"}, {2880, "2D"}, {4400, "3D"}};
    for (auto [minutes, text] : uptimes) {
        // The extra 30 seconds show that a started minute is dropped, not rounded up.
        a.record.startedAt = now - std::chrono::minutes(minutes) - std::chrono::seconds(30);
        EXPECT_EQ(a.uptime(now), text) << minutes;
    }
    a.record.startedAt = now - std::chrono::minutes(10);
    a.rssMB = 100;
    const std::string key = a.renderKey(now);
    // Memory enters the key coarsely, so small changes do not redraw the row: 100 and 111 share a
    // key and 112 does not, which fits steps of 16 MB (96 to 111).
    a.rssMB = 111;
    EXPECT_EQ(a.renderKey(now), key);
    a.rssMB = 112;
    EXPECT_NE(a.renderKey(now), key);
    // Back to 100, so that the next comparison differs in time alone and the copies below start
    // out matching `key`.
    a.rssMB = 100;
    EXPECT_NE(a.renderKey(now + std::chrono::minutes(1)), key) << "every minute of uptime redraws";
    // Each shown fact changes the key.
    std::vector<BridgeAgent> changed(6, a);
    changed[0].ctx = ContextGauge{1000, 200000, true};
    changed[1].title = "Fix the build";
    changed[2].pending = AgentFeed::Entry{now, "BASH", "make"};
    changed[3].bg = tasks(0, 1);
    changed[4].declared = AgentDeclaration("s", 77, State::next, std::nullopt, "deploy", std::nullopt, std::nullopt, std::nullopt, now);
    changed[5].crew = "SITE";
    for (size_t i = 0; i < changed.size(); ++i) EXPECT_NE(changed[i].renderKey(now), key) << i;
    // Compared with its own source instead of `key`, since the declaration has already changed
    // that one. This isolates the text of `next`.
    auto nextChanged = changed[4];
    nextChanged.declared->next = "deploy again";
    EXPECT_NE(nextChanged.renderKey(now), changed[4].renderKey(now));
}

}  // namespace
}  // namespace vorn
