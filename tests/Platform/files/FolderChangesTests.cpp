// A folder's changes gathered between two looks: nothing before the folder exists, everything when it
// appears or goes, and otherwise the names that changed, each once, whatever the kind of change.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Platform/files/FolderChanges.h"
#include "Platform/files/Paths.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

// The steps run in order on one FolderChanges, each building on the files the one before left, so
// moving or dropping a step changes what the later ones should see.
TEST(FolderChanges, NamesWhatChangedSinceTheLastLook) {
    test::TempDir dir;
    const std::string folder = dir / "a/sessions";
    FolderChanges changes(folder);
    ASSERT_TRUE(changes.active());
    using Names = std::vector<std::string>;
    struct Step {
        const char* what;
        std::function<void()> act;
        // True when the folder itself came or went; names is then expected empty, as no single
        // file is singled out.
        bool all;
        Names names;
    };
    const std::vector<Step> steps = {
        {"nothing there yet", [] {}, false, {}},
        {"the folder is made", [&] { ASSERT_TRUE(Paths::makeDirectories(folder)); }, true, {}},
        {"a quiet folder", [] {}, false, {}},
        {"a file written twice", [&] {
             // Each stream is a temporary that closes at the end of its statement, so both writes
             // are on disk before the look, and two writes still give one name.
             std::ofstream(folder + "/1.json") << "{}";
             std::ofstream(folder + "/1.json") << "{\"a\":1}";
         }, false, {"1.json"}},
        {"a rewrite by rename", [&] {
             std::ofstream(folder + "/2.json.tmp") << "{}";
             ASSERT_EQ(std::rename((folder + "/2.json.tmp").c_str(), (folder + "/2.json").c_str()), 0);
         }, false, {"2.json.tmp", "2.json"}},
        {"a file removed", [&] { ASSERT_EQ(std::remove((folder + "/1.json").c_str()), 0); }, false, {"1.json"}},
        {"the folder removed", [&] { ASSERT_GT(std::filesystem::remove_all(folder), 0u); }, true, {}},
        {"still gone", [] {}, false, {}},
        {"the folder back with a file in it", [&] {
             // Folder and file arrive between the same two looks, so the answer is everything, and
             // 3.json is not named separately.
             ASSERT_TRUE(Paths::makeDirectories(folder));
             std::ofstream(folder + "/3.json") << "{}";
         }, true, {}},
        {"a file in the new folder", [&] { std::ofstream(folder + "/4.json") << "{}"; }, false, {"4.json"}},
        {"a folder beside it", [&] { std::ofstream(dir / "a/other.json") << "{}"; }, false, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // One take() per step: each look starts where the last one ended, which is why the quiet
        // steps expect nothing.
        const auto seen = changes.take();
        EXPECT_EQ(seen.all, step.all);
        EXPECT_EQ(seen.names, step.names);
    }
}

}  // namespace
}  // namespace vorn
