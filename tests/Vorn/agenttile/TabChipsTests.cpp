// The chip row belongs to the tab shown: on a switch the chips of the tab left go at once, and the
// tab shown gets only its own folder until its own transcript tells its model.
#include <unistd.h>

#include <gtest/gtest.h>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Vorn/agenttile/ChipRow.h"
#include "Vorn/agenttile/ManualTile.h"
#include "VornCore/transcripts/ContextGauge.h"

namespace vorn {
namespace {

struct TabChips : test::ManualTile {
    // An agent record for `pid` in `cwd`; its transcript holds `rows` when there are any.
    std::string agent(int64_t pid, const std::string& cwd, const std::string& sid, const std::string& rows) {
        Paths::makeDirectories(home / ".claude/sessions");
        writeFileAtomically(home / (".claude/sessions/" + std::to_string(pid) + ".json"),
                            R"({"pid":)" + std::to_string(pid) + R"(,"sessionId":")" + sid + R"(","cwd":")" + cwd +
                                R"(","status":"idle"})");
        const std::string project = home / (".claude/projects/" + ContextGauge::projectSlug(cwd));
        Paths::makeDirectories(project);
        const std::string transcript = project + "/" + sid + ".jsonl";
        if (!rows.empty()) writeFileAtomically(transcript, rows);
        return transcript;
    }
    static std::string said(const std::string& model, const std::string& cwd) {
        return R"({"type":"assistant","timestamp":"2026-01-01T10:00:00Z","cwd":")" + cwd +
               R"(","message":{"model":")" + model + R"(","content":[{"type":"text","text":"hi"}]}})" "\n";
    }
    std::optional<std::string> chip(const std::string& label) {
        for (const auto& [name, value] : tile->chips->chips)
            if (name == label) return value;
        return std::nullopt;
    }
    bool settles(const std::function<bool()>& shown) {
        return test::eventually([&] {
            loop.runOnce(0.01);
            return shown();
        }, 10);
    }
};

TEST_F(TabChips, ASwitchDropsTheChipsOfTheTabLeft) {
    const int64_t shopPid = getppid(), apiPid = getpid();
    agent(shopPid, "/work/shop", "5e551000-0000-4000-8000-0000000000a1", said("claude-fake-1", "/work/shop"));
    // The second tab's agent has not written its transcript yet.
    const std::string apiTranscript = agent(apiPid, "/work/api", "5e551000-0000-4000-8000-0000000000b2", "");
    add("SHOP", AgentHost::holder("0a1b2c3d"), shopPid);
    add("API", AgentHost::holder("1a1b2c3d"), apiPid);

    tile->switchTo(0);
    ASSERT_TRUE(settles([&] { return chip("MODEL").has_value(); })) << testing::PrintToString(tile->chips->chips);
    EXPECT_EQ(chip("DIR"), "SHOP");
    tile->chips->liveMode = "plan";
    tile->chips->rebuildChips();
    ASSERT_TRUE(chip("MODE").has_value());

    tile->switchTo(1);
    EXPECT_EQ(chip("DIR"), "API") << testing::PrintToString(tile->chips->chips);
    EXPECT_EQ(chip("MODEL"), std::nullopt) << "the model of the tab left";
    EXPECT_EQ(chip("MODE"), std::nullopt) << "the mode of the tab left";
    for (int i = 0; i < 20; ++i) loop.runOnce(0.01);
    EXPECT_EQ(chip("DIR"), "API") << "nothing brings the other tab's chips back";
    EXPECT_EQ(chip("MODEL"), std::nullopt);

    // Its own transcript comes: its own model shows.
    writeFileAtomically(apiTranscript, said("claude-other-2", "/work/api"));
    tile->refresh();
    ASSERT_TRUE(settles([&] { return chip("MODEL").has_value(); })) << testing::PrintToString(tile->chips->chips);
    EXPECT_NE(chip("MODEL")->find("OTHER"), std::string::npos) << *chip("MODEL");
    EXPECT_EQ(chip("DIR"), "API");

    // And back: the first tab's own chips, not the second's.
    tile->switchTo(0);
    EXPECT_EQ(chip("DIR"), "SHOP");
    EXPECT_EQ(chip("MODEL"), std::nullopt);
    ASSERT_TRUE(settles([&] { return chip("MODEL").has_value(); }));
    EXPECT_NE(chip("MODEL")->find("FAKE"), std::string::npos) << *chip("MODEL");
}

}  // namespace
}  // namespace vorn
