// The idea queue through the running program's control socket: a jot lands in the project's ideas
// file and lists back with its age; a design partner starts in a real holder and shows as a tab; the
// agent tile's drawer lists the ideas of its tab's project, and its jot field adds one.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/graphics/Image.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/transcripts/AgentRecord.h"
#include "e2e/HolderHarness.h"
#include "e2e/ProgramRun.h"
#include "support/TestSupport.h"
#include "support/UnixLine.h"
#include "tests/e2e/RunningVorn.h"

namespace vorn {
namespace {

using nlohmann::json;

json thought(const std::string& home, const json& args) {
    return json::parse(test::askUntilRun(home + "/Library/Application Support/Vorn/vorn.sock",
                                         json{{"cmd", "thought"}, {"args", args}}.dump()),
                       nullptr, false);
}

TEST(ThoughtsEndToEnd, JotListAndTheFileOnDisk) {
    test::TempDir home{"vorn-e2e-th"};
    test::TempDir project{"vorn-e2e-proj"};
    test::ScopedEnv env("HOME", home.path());
    ASSERT_TRUE(Paths::makeDirectories(project / ".git"));
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(vorn.socket()); }, 30)) << vorn.log();
    ASSERT_TRUE(test::eventually([&] { return thought(home.path(), {"list", "--project", project.path()}).is_object(); }, 20));

    json added = thought(home.path(), {"new", "fix", "the", "tab", "order", "--project", project.path()});
    ASSERT_EQ(added["ok"], true) << added;
    EXPECT_EQ(added["data"]["id"], 1);
    json listed = thought(home.path(), {"list", "--project", project.path()});
    ASSERT_EQ(listed["data"]["ideas"].size(), 1u) << listed;
    EXPECT_EQ(listed["data"]["ideas"][0]["text"], "fix the tab order");
    EXPECT_EQ(listed["data"]["ideas"][0]["age"], "now");
    const std::string file = readWholeFile(project / ".drane/IDEAS.md").value_or("");
    const std::string ts = listed["data"]["ideas"][0]["ts"];
    EXPECT_EQ(file, "## Inbox\n- [ ] fix the tab order  <!--id:1 ts:" + ts + "-->\n");
    EXPECT_NE(vorn.log().find("thoughts: + #1 in "), std::string::npos) << vorn.log();
}

// The drawer drawn to a PNG through the socket, and a design partner started in a real holder with
// the fake claude: its record carries the THINK crew of the project and the idea's spec is written.
TEST(ThoughtsEndToEnd, RenderAndADesignPartnerInARealHolder) {
    test::TempDir home{"vorn-e2e-th"};
    test::TempDir project{"vorn-e2e-proj"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv noDesk("VORN_DESK", std::nullopt);
    test::ScopedEnv sessions("VORN_SESSIONS_DIR", std::nullopt);
    test::ScopedEnv holder("VORN_LANE_HOLDER", std::string(VORN_BIN_DIR) + "/quon-hold");
    test::ScopedEnv claude("QUON_CLAUDE_BIN", std::string(VORN_FIXTURES_DIR) + "/quon-zire/vendors/fake_claude");
    test::ScopedEnv mcp("QUON_CLAUDE_MCP_CONFIG", std::nullopt);
    ASSERT_TRUE(Paths::makeDirectories(project / ".git"));
    const std::string sessionsDir = home / "Library/Application Support/Vorn/sessions";
    struct EndSessions {
        std::string folder;
        ~EndSessions() {
            std::error_code ec;
            for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
                if (entry.path().extension() == ".json")
                    test::run_program(std::string(VORN_BIN_DIR) + "/quon-hold", {"end", entry.path().stem()}, {});
        }
    } ending{sessionsDir};
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return thought(home.path(), {"list", "--project", project.path()}).is_object(); }, 20))
        << vorn.log();
    ASSERT_EQ(thought(home.path(), {"new", "fix the tab order", "--project", project.path()})["ok"], true);

    const std::string png = home / "drawer.png";
    json rendered = thought(home.path(), {"render", png, "--project", project.path()});
    ASSERT_EQ(rendered["ok"], true) << rendered;
    EXPECT_EQ(rendered["data"]["rows"][0]["text"], "fix the tab order");
    auto image = Image::load(png);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->bitmap().width(), 600);
    EXPECT_EQ(image->bitmap().height(), 1120);

    json refined = thought(home.path(), {"refine", "1", "--project", project.path()});
    ASSERT_EQ(refined["ok"], true) << refined << vorn.log();
    const std::string partner = refined["data"]["partner"];
    EXPECT_EQ(refined["data"]["spec"], project.path() + "/.drane/specs/1-fix-the-tab-order.md");
    EXPECT_EQ(refined["data"]["model"], "sonnet");
    EXPECT_TRUE(Paths::exists(project / ".drane/specs/1-fix-the-tab-order.md"));
    json record;
    ASSERT_TRUE(test::eventually([&] {
        record = json::parse(readWholeFile(sessionsDir + "/" + partner + ".json").value_or(""), nullptr, false);
        return record.is_object() && Paths::exists(sessionsDir + "/" + partner + ".sock");
    }, 20)) << vorn.log();
    const std::string crew = "THINK\u00B7" + UnicodeText::upper(AgentRecord::projectName(project.path()));
    EXPECT_EQ(record["crew"], crew) << record;
    // The agent tile was closed and no agent ran: it opened for the partner, whose tab it shows.
    json tabs;
    EXPECT_TRUE(test::eventually([&] {
        auto status = test::run_program(std::string(VORN_BIN_DIR) + "/../Helpers/vorn", {"term", "multi", "status"}, {});
        json report = json::parse(status.out, nullptr, false);
        if (!report.is_object() || report["multi_term"] != "open") return false;
        tabs = report["tabs"];
        for (const auto& tab : tabs)
            if (tab.is_string() && tab.get<std::string>().rfind(crew, 0) == 0) return true;
        return false;
    }, 20)) << tabs << vorn.log();
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("thoughts: #1 \u2192 design partner [" + partner + "] sonnet") != std::string::npos; }))
        << vorn.log();
    json listed = thought(home.path(), {"list", "--project", project.path()});
    EXPECT_EQ(listed["data"]["ideas"][0]["status"], "promoted");
    EXPECT_EQ(listed["data"]["ideas"][0]["partner"], (json{{"holder", partner}, {"live", true}}));

    // A second refine only brings the live partner back.
    json again = thought(home.path(), {"refine", "#1", "--project", project.path()});
    EXPECT_EQ(again["data"], (json{{"partner", partner}, {"status", "back to its partner"}})) << again;
}

TEST(ThoughtsEndToEnd, TheTilesDrawerShowsItsTabsProjectAndItsJotFieldAddsAnIdea) {
    test::TempDir home{"vorn-e2e-td"};
    test::TempDir project{"vorn-e2e-tdp"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv desk("VORN_DESK", std::string(VORN_FIXTURES_DIR) + "/desk/empty-desk.json");
    test::ScopedEnv sessions("VORN_SESSIONS_DIR", std::nullopt);
    test::ScopedEnv claude("QUON_CLAUDE_BIN", std::string(VORN_FIXTURES_DIR) + "/quon-zire/vendors/fake_claude");
    test::ScopedEnv mcp("QUON_CLAUDE_MCP_CONFIG", std::nullopt);
    ASSERT_TRUE(Paths::makeDirectories(project / ".git"));
    const std::string sessionsDir = home / "Library/Application Support/Vorn/sessions";
    Paths::makeDirectories(sessionsDir, 0700);
    // An agent working in the project, as the agent tile's only tab.
    test::HolderProcess holder(sessionsDir, "0d2a3b4c",
                               {"--id", "0d2a3b4c", "--agent", "claude", "--crew", "fix", "--cwd", project.path()});
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(holder.path("sock")) && holder.record().is_object(); }));

    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return thought(home.path(), {"list", "--project", project.path()}).is_object(); }, 20))
        << vorn.log();
    ASSERT_EQ(thought(home.path(), {"new", "first idea", "--project", project.path()})["ok"], true);
    ASSERT_TRUE(test::eventually([&] {
        json multi = json::parse(test::runVornHelper({"term", "multi", "open"}).out, nullptr, false);
        return multi.is_object() && multi["tabs"] == json::array({"FIX\u00B7S"});
    }, 20)) << vorn.log();
    EXPECT_EQ(thought(home.path(), {"drawer"})["data"], (json{{"drawer", "thoughts"}}));

    // The jot field sits at the top of the drawer, which fills the tile's right side below its
    // header. vorn is brought forward, then the field is clicked until the driver marks it as the
    // view the keys go to (HAIL has them when the tile opens).
    ASSERT_TRUE(test::eventually([&] {
        vorn.ask({{"cmd", "activate"}, {"app", vorn.pid()}});
        return vorn.ask({{"cmd", "state"}}).value("frontmost", -1) == vorn.pid();
    })) << vorn.ask({{"cmd", "state"}});
    ASSERT_TRUE(vorn.focusText("VORN\u00B7DERODADODE", [](const json& t) {
        return t.value("text", "") == "Jot a thought \u2014 Return keeps it";
    })) << vorn.ask({{"cmd", "texts"}});
    for (const char* k : {"s", "e", "c", "o", "n", "d", "return"}) ASSERT_EQ(vorn.ask({{"cmd", "key"}, {"key", k}})["ok"], true);

    json listed;
    EXPECT_TRUE(test::eventually([&] {
        listed = thought(home.path(), {"list", "--project", project.path()});
        return listed["data"]["ideas"].size() == 2;
    })) << listed << vorn.log();
    EXPECT_EQ(listed["data"]["ideas"][1]["text"], "second") << listed;
    EXPECT_NE(readWholeFile(project / ".drane/IDEAS.md").value_or("").find("\n- [ ] second  <!--id:2 "), std::string::npos)
        << readWholeFile(project / ".drane/IDEAS.md").value_or("");
    // The keys went to the drawer's field, not to the tab's prompt.
    auto events = test::run_program(std::string(VORN_BIN_DIR) + "/quon-hold", {"events", "0d2a3b4c"}, {});
    EXPECT_EQ(events.out.find("got 6 bytes"), std::string::npos) << events.out;
}

}  // namespace
}  // namespace vorn
