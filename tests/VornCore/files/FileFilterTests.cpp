/*
 * Checks how a typed query filters and ranks project paths. Paths are folded once into an index,
 * which can be reused for several queries, while the results keep the spelling they came with.
 */
#include <gtest/gtest.h>

#include "VornCore/files/FileFilter.h"

namespace vorn {
namespace {

TEST(FileFilter, RankingScoresTiesAndFolding) {
    struct Case {
        std::vector<std::string> paths;
        std::string query;
        std::vector<std::string> want;
    };
    // Every word of the query must occur in the path, so "src main" drops both src/other.c and
    // main.c. Case and accents are ignored on either side, a blank query finds nothing, and a hit
    // in the file name beats one in a folder.
    const Case cases[] = {
        {{"src/thread.c", "docs/reader.txt", "README.md"}, "read", {"README.md", "docs/reader.txt", "src/thread.c"}},
        {{"src/other.c", "src/main.c", "main.c"}, "src main", {"src/main.c"}},
        {{"docs/R\u00e9sum\u00e9.pdf", "x.txt"}, "resume", {"docs/R\u00e9sum\u00e9.pdf"}},
        {{"resume.txt"}, "R\u00c9SUM\u00c9", {"resume.txt"}},
        {{"a.txt"}, "", {}},
        {{"a.txt"}, "  \t ", {}},
        {{"b/x.md", "a/x.md", "B/x.md"}, "x", {"a/x.md", "b/x.md", "B/x.md"}},  // equal score and length
        {{"ab/cd", "cd/ab"}, "ab", {"cd/ab", "ab/cd"}},
    };
    for (const auto& c : cases) EXPECT_EQ(FileFilter::filter(c.paths, c.query, 500), c.want) << c.query;
}

TEST(FileFilter, LimitKeepsTheBestAndTheIndexKeepsPathsAsGiven) {
    FileFilter::Index index({"deep/one/zz.txt", "zz", "a/zz.md"});
    // nameAt is where the last component starts: "deep/one/" is 9 characters long.
    EXPECT_EQ(index.folded[0].nameAt, 9u);
    EXPECT_EQ(index.folded[1].nameAt, 0u);
    EXPECT_EQ(FileFilter::filter(index, "zz", 2), (std::vector<std::string>{"zz", "a/zz.md"}));
}

}  // namespace
}  // namespace vorn
