// The usage meters through a running vorn with vendor files in its home: `ai refresh`, then `ai`
// answers three providers (the local Claude estimate from a transcript, the Antigravity credits from
// a SQLite store made here, grok from a Drane record); the console's AI widget shows the headline.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "e2e/ProgramRun.h"
#include "e2e/RunningVorn.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using nlohmann::json;

std::string isoAgo(double seconds) {
    const auto now = std::chrono::system_clock::now();
    const time_t t = std::chrono::system_clock::to_time_t(now) - time_t(seconds);
    struct tm g {};
    gmtime_r(&t, &g);
    char buf[40];
    strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S.000Z", &g);
    return buf;
}

void write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

test::ProgramResult vornHelper(const std::vector<std::string>& args) {
    return test::run_program(std::string(VORN_BIN_DIR) + "/../Helpers/vorn", args, {});
}

TEST(UsageCardsEndToEnd, AiAnswersThreeProviders) {
    test::TempDir home{"vorn-usage-e2e"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv noDesk("VORN_DESK", std::nullopt);
    write(home.path() + "/.claude/projects/-work/a.jsonl",
          R"({"timestamp":")" + isoAgo(60) + R"(","message":{"id":"m1","usage":{"input_tokens":1500}}})" "\n");
    write(home.path() + "/.drane/sessions/s1/record.jsonl",
          R"({"type":"turn_complete","provider":"xai","ts":")" + isoAgo(60) + R"(","cost_usd":0.5,"model":"grok-4"})" "\n");
    // One credits entry (availableCreditsSentinelKey = 3) in the IDE's layered form.
    const std::string store = home.path() + "/.config/Antigravity/User/globalStorage/state.vscdb";
    std::filesystem::create_directories(std::filesystem::path(store).parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db,
                 "CREATE TABLE ItemTable (key TEXT, value BLOB);"
                 "INSERT INTO ItemTable VALUES ('antigravityUnifiedStateSync.modelCredits',"
                 "'CiUKG2F2YWlsYWJsZUNyZWRpdHNTZW50aW5lbEtleRIGGgRDQU09');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);

    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("socket: listening at") != std::string::npos; })) << vorn.log();
    auto refresh = vornHelper({"ai", "refresh"});
    EXPECT_EQ(refresh.code, 0) << refresh.out << refresh.err;
    json report;
    ASSERT_TRUE(test::eventually([&] {
        auto r = vornHelper({"ai"});
        report = json::parse(r.out, nullptr, false);
        return r.code == 0 && report.is_object();
    })) << report.dump();
    ASSERT_EQ(report["providers"].size(), 3u) << report.dump();
    EXPECT_EQ(report["providers"][0]["provider"], "claude");
    EXPECT_EQ(report["providers"][0]["detected"], true) << report.dump();
    EXPECT_EQ(report["providers"][0]["windows"][0]["used"], 1500);
    EXPECT_EQ(report["providers"][1]["detected"], true) << report.dump();
    EXPECT_EQ(report["providers"][1]["windows"][0]["used"], 3);
    EXPECT_EQ(report["providers"][2]["windows"][0]["used"], 0.5);
    EXPECT_EQ(report["headline"], "AI 1.0x") << "one active hour is its own typical five hours";
}

}  // namespace
}  // namespace vorn
