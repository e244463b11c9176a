// A folder watched before it exists: its appearing two levels down is a change, so are a file written
// in it and a file renamed into it; its removal and coming back are followed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Platform/core/RunLoop.h"
#include "Platform/files/FolderWatch.h"
#include "Platform/files/Paths.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

TEST(FolderWatch, FollowsAFolderThatComesGoesAndComesBack) {
    test::TempDir dir;
    RunLoop loop;
    const std::string folder = dir / "a/b/sessions";
    int changes = 0;
    FolderWatch watch(folder, [&] { ++changes; }, loop);
    ASSERT_TRUE(watch.active());
    EXPECT_FALSE(watch.onFolder());
    auto changeComes = [&] {
        const int before = changes;
        return test::eventually([&] { return changes > before; }, 5.0, [&] { loop.runOnce(0.05); });
    };

    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"the folder is made with its parents", [&] { ASSERT_TRUE(Paths::makeDirectories(folder)); }},
        {"a file is written in it", [&] { std::ofstream(folder + "/1.json") << "{}"; }},
        {"a file is renamed into it", [&] {
             std::ofstream(dir / "a/tmp") << "{}";
             ASSERT_EQ(std::rename((dir / "a/tmp").c_str(), (folder + "/2.json").c_str()), 0);
         }},
        {"a file is removed from it", [&] { ASSERT_EQ(std::remove((folder + "/1.json").c_str()), 0); }},
        {"the folder is removed", [&] { ASSERT_GT(std::filesystem::remove_all(dir / "a/b"), 0u); }},
        {"the folder comes back", [&] { ASSERT_TRUE(Paths::makeDirectories(folder)); }},
        {"a file is written in the new folder", [&] { std::ofstream(folder + "/3.json") << "{}"; }},
    };
    for (const auto& [what, step] : steps) {
        SCOPED_TRACE(what);
        step();
        EXPECT_TRUE(changeComes());
    }
    EXPECT_TRUE(watch.onFolder());
    // A folder beside it is none of its business.
    ASSERT_TRUE(Paths::makeDirectories(dir / "a/other"));
    const int before = changes;
    std::ofstream(dir / "a/other/x") << "x";
    for (int i = 0; i < 5; ++i) loop.runOnce(0.02);
    EXPECT_EQ(changes, before);
}

}  // namespace
}  // namespace vorn
