/*
 * Checks how per-process memory rows are added up by name into a ranked, limited list, and which
 * name is shown for an executable that is named after its version. Rows and paths are literals, so
 * the results do not depend on what is running.
 */
#include <gtest/gtest.h>

#include "VornCore/instruments/TopMemory.h"

namespace vorn {
namespace {

using Metrics::ProcMem;
constexpr double MB = 1e6;

TEST(MetricsTopMemory, GroupsByNameLargestFirst) {
    std::vector<ProcMem> rows{{10, "Renderer", 100 * MB}, {11, "Shell", 50 * MB}, {12, "Renderer", 200 * MB},
                              {13, "Renderer", 300 * MB}, {14, "Editor", 50 * MB}, {15, "", 900 * MB},
                              {16, "Idle", 0}};
    // The three Renderer rows add up to 100 + 200 + 300 = 600 MB, which puts them ahead of the two
    // names at 50 MB.
    auto top = TopMemory::group(rows, 6);
    ASSERT_EQ(top.size(), 3u);  // nameless and empty rows are left out
    EXPECT_EQ(top[0].name, "Renderer");
    EXPECT_EQ(top[0].pid, 10);  // the first of its name in listing order
    EXPECT_DOUBLE_EQ(top[0].bytes, 600 * MB);
    // Equal footprints are ordered by name.
    EXPECT_EQ(top[1].name, "Editor");
    EXPECT_EQ(top[2].name, "Shell");
    EXPECT_TRUE(TopMemory::group(rows, 0).empty());
    EXPECT_TRUE(TopMemory::group(rows, -3).empty());
    EXPECT_EQ(TopMemory::group(rows, 2).size(), 2u);
    std::vector<ProcMem> four{{1, "a", 1}, {2, "b", 2}, {3, "c", 3}, {4, "d", 4}};
    EXPECT_EQ(TopMemory::group(four, 6).size(), 4u);
}

TEST(MetricsTopMemory, VersionNamedExecutables) {
    EXPECT_TRUE(TopMemory::looksLikeVersion("2.1.3"));
    EXPECT_FALSE(TopMemory::looksLikeVersion("node"));
    EXPECT_FALSE(TopMemory::looksLikeVersion("v2"));
    struct Case {
        std::string shortName, path, shown;
    };
    // The nearest folder that is not skipped gives the name: going up from the file, 2.1.3 and
    // versions are passed over for tool, and bin and Current for Tool.
    const Case cases[] = {
        {"2.1.3", "/Users/x/.local/share/tool/versions/2.1.3", "tool"},
        {"2.1.3", "/opt/Tool/Current/bin/2.1.3", "Tool"},
        {"1.0", "/versions/1.0/bin/1.0", "1.0"},  // every folder skipped: the short name
        {"1.0", "", "1.0"},
        {"3", "//srv//app//3", "app"},
    };
    for (const auto& c : cases) EXPECT_EQ(TopMemory::versionedName(c.shortName, c.path), c.shown) << c.path;
}

}  // namespace
}  // namespace vorn
