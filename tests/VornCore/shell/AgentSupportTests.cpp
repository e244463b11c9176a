#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "VornCore/shell/AgentSupport.h"

namespace vorn {
namespace {

using json = nlohmann::json;
using AgentSupport::HelperRun;

json status(const char* text) { return json::parse(text); }

TEST(AgentSupport, VerbRowsFromClientsResultsAndTheCliLink) {
    auto rows = AgentSupport::verbRows(HelperRun{true, R"({"results": [{"id": "a", "name": "A", "ok": true, "message": "done"}, 3],
        "cli_link": {"ok": true, "message": "linked"}})", ""});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]["id"], "cli-link");
    EXPECT_EQ(rows[1]["name"], "vorn command");
    EXPECT_FALSE(AgentSupport::anyFailed(rows));
    // "clients" wins over "results"; a non-array gives no rows.
    EXPECT_EQ(AgentSupport::verbRows(HelperRun{true, R"({"clients": [], "results": [{"ok": false}]})", ""}).size(), 0u);
    EXPECT_EQ(AgentSupport::verbRows(HelperRun{true, R"({"clients": "x"})", ""}).size(), 0u);
    EXPECT_FALSE(AgentSupport::anyFailed({json{{"ok", "false"}}})) << "a row without a Boolean ok does not count";
}

// A helper that did not finish, or printed no object, is a failure row naming the reason.
TEST(AgentSupport, AHelperThatFailsGivesAFailureRow) {
    struct Case {
        HelperRun run;
        std::string message;
    };
    for (const auto& c : std::vector<Case>{{{false, "", "the helper exited 3"}, "the helper exited 3"},
                                           {{true, "[1, 2]", ""}, "the helper printed no JSON object"},
                                           {{true, "", ""}, "the helper printed no JSON object"},
                                           {{false, "", ""}, "the helper did not finish"}}) {
        auto rows = AgentSupport::verbRows(c.run);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["ok"], false);
        EXPECT_EQ(rows[0]["message"], c.message);
        EXPECT_TRUE(AgentSupport::anyFailed(rows));
        EXPECT_EQ(AgentSupport::statusAnswer(c.run), json::object());
    }
}

TEST(AgentSupport, NamesMenuTitleAndQuestion) {
    json s = status(R"({"clients": [{"name": "Claude", "state": "present"}, {"name": "Cursor", "state": "present"},
        {"state": "present"}, {"name": 5, "state": "present"}, {"name": "Zed", "state": "manual"}, {"name": "Old", "state": "stale"}]})");
    EXPECT_EQ(AgentSupport::names({"present"}, s), (std::vector<std::string>{"Claude", "Cursor"}));
    EXPECT_EQ(AgentSupport::names({"registered", "stale"}, s), (std::vector<std::string>{"Old"}));
    EXPECT_EQ(AgentSupport::menuTitle(true, s, false), "Agent support\u2026  (Claude, Cursor not connected \u00b7 Developer Tools off)");
    EXPECT_EQ(AgentSupport::menuTitle(true, s, std::nullopt), "Agent support\u2026  (Claude, Cursor not connected)");
    EXPECT_EQ(AgentSupport::menuTitle(false, s, false), "Agent support\u2026");
    EXPECT_EQ(AgentSupport::menuTitle(std::nullopt, s, false), "Agent support\u2026");
    EXPECT_EQ(AgentSupport::questionText({"Claude"}).substr(0, 52), "Claude is installed here. Vorn can let it show you d");
    EXPECT_EQ(AgentSupport::questionText({"Claude", "Cursor"}).substr(0, 63),
              "Claude, Cursor are installed here. Vorn can let them show you d");
}

TEST(AgentSupport, DialogTexts) {
    auto rows = std::vector<json>{{{"name", "Claude"}, {"ok", true}, {"message", "connected"}},
                                  {{"name", "Zed"}, {"ok", true}, {"message", "skipped: manual"}},
                                  {{"ok", false}, {"message", "no write access"}}};
    EXPECT_EQ(AgentSupport::resultText(rows, true),
              "\u2713  Claude  \u2014  connected\n!    \u2014  no write access\n\nRestart any open agent app to pick up the change.");
    EXPECT_EQ(AgentSupport::repairLine({{{"id", "a"}, {"message", "ok"}}, {{"id", 3}}}), "agents: repair \u2014 a=ok, 3=?");

    auto empty = AgentSupport::statusDialog(json::object(), false, std::nullopt);
    EXPECT_EQ(empty.message, "Agent support \u2014 off");
    EXPECT_EQ(empty.text.substr(0, 62), "No AI agent apps found on this Mac.\n\nDEVELOPER TOOL   UNKNOWN\n");
    EXPECT_EQ(empty.buttons, (std::vector<std::string>{"Turn on", "Close"}));
    auto full = AgentSupport::statusDialog(status(R"({"clients": [{"name": "Claude", "state": "registered"},
        {"name": "Zed", "state": "manual"}, {"name": "X", "state": "weird"}]})"), true, false);
    EXPECT_EQ(full.text.substr(0, 51), "CONNECTED        Claude\nSET UP IN APP    Zed\n\nDEVEL");
    EXPECT_NE(full.text.find(" With Vorn in Developer Tools, the builds and tests they run start faster."), std::string::npos);
    EXPECT_EQ(full.buttons, (std::vector<std::string>{"Connect all", "Turn off", "Open Developer Tools\u2026", "Close"}));
}

TEST(AgentSupport, DoctorRow) {
    json last = status(R"({"clients": [{"id": "claude", "state": "registered"}, {"id": 4, "state": "x"}], "helper": "1.0"})");
    json row = AgentSupport::doctorRow(std::nullopt, true, std::string("2026-12-14T18:00:00Z"), last);
    EXPECT_EQ(row["consent"], "never asked");
    EXPECT_EQ(row["developer_tool"], "on");
    EXPECT_EQ(row["checked_at"], "2026-12-14T18:00:00Z");
    EXPECT_EQ(row["clients"], (json{{"claude", "registered"}}));
    EXPECT_EQ(row["helper"], "1.0");
    EXPECT_FALSE(row.contains("cli_link"));
    EXPECT_FALSE(AgentSupport::doctorRow(false, std::nullopt, std::nullopt, json::object()).contains("checked_at"));
}

}  // namespace
}  // namespace vorn
