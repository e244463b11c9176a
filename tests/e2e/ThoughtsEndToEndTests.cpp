// The idea queue through the running program's control socket: a jot lands in the project's ideas
// file and lists back with its age.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "support/TestSupport.h"
#include "support/UnixLine.h"
#include "tests/e2e/RunningVorn.h"

namespace vorn {
namespace {

using nlohmann::json;

json thought(const std::string& home, const json& args) {
    return json::parse(test::askUnixLine(home + "/Library/Application Support/Vorn/vorn.sock",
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
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(vorn.socket()); })) << vorn.log();
    ASSERT_TRUE(test::eventually([&] { return thought(home.path(), {"list", "--project", project.path()}).is_object(); }));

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

}  // namespace
}  // namespace vorn
