/*
 * Checks listing, walking and creating files in a project, against an in-memory folder in place of
 * the disk. Ignore rules are loaded through that same folder, then passed to the listing or the
 * walk along with a flag that shows ignored entries. Creating picks a free name from a listing,
 * but relies on the exclusive create to settle races. The in-memory folder counts its listings and
 * can pretend that another writer was faster, which makes both behaviours visible.
 */
#include <gtest/gtest.h>

#include "MapDirectory.h"
#include "VornCore/files/IgnoreRules.h"
#include "VornCore/files/ProjectTree.h"

namespace vorn {
namespace {

// Flattens entries to one string each, so a single comparison covers order, kind and the ignored
// mark.
std::vector<std::string> names(const std::vector<ProjectTree::Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.name + (e.isDir ? "/" : "") + (e.ignored ? " (ignored)" : ""));
    return out;
}

TEST(ProjectTree, ListingOrderNeverNamesAndIgnoredEntries) {
    MapDirectory d;
    d.folder("/p");
    for (auto f : {"/p/B", "/p/a", "/p/.git", "/p/.github", "/p/node_modules"}) d.folder(f);
    for (auto f : {"/p/Z.txt", "/p/b.txt", "/p/.DS_Store", "/p/.env", "/p/x.log", "/p/.gitignore"}) d.files[f] = "";
    // The rules are read at load time, so this content has to be in place before the next line.
    d.files["/p/.gitignore"] = "*.log\n";
    IgnoreRules rules = IgnoreRules::load("/p", d);
    // Folders come before files, and within each group letter case is ignored: a before B, b.txt
    // before Z.txt.
    EXPECT_EQ(names(ProjectTree::children("/p", "/p", rules, false, d)),
              (std::vector<std::string>{".github/", "a/", "B/", ".env", ".gitignore", "b.txt", "Z.txt"}));
    // Showing ignored entries brings back node_modules and x.log in their sorted places, but .git
    // and .DS_Store stay out even then.
    EXPECT_EQ(names(ProjectTree::children("/p", "/p", rules, true, d)),
              (std::vector<std::string>{".github/", "a/", "B/", "node_modules/ (ignored)", ".env", ".gitignore",
                                        "b.txt", "x.log (ignored)", "Z.txt"}));
}

TEST(ProjectTree, IgnoreFilesOfTheRootOnlyAndNotUtf8Ones) {
    MapDirectory d;
    d.folder("/p");
    d.files["/p/.gitignore"] = "a\n";
    d.files["/p/.vellignore"] = "b\r\n";
    EXPECT_EQ(IgnoreRules::load("/p", d).patterns.size(), IgnoreRules::defaults().size() + 2);
    // One byte that is not UTF-8 discards the whole file, so the count drops back to the defaults
    // plus the single line of .gitignore.
    d.files["/p/.vellignore"] = "c\xff\n";
    EXPECT_EQ(IgnoreRules::load("/p", d).patterns.size(), IgnoreRules::defaults().size() + 1);
}

TEST(ProjectTree, WalkOrderLimitAndLinksBackUpTheTree) {
    MapDirectory d;
    d.folder("/p");
    d.folder("/p/a");
    d.folder("/p/b");
    d.files["/p/root.txt"] = "";
    d.files["/p/a/1"] = "";
    d.files["/p/b/2"] = "";
    d.links["/p/b/up"] = "/p";     // a loop
    d.links["/p/a/again"] = "/p";  // a second one
    // A folder's own files come before those of its subfolders, and the subfolders are entered
    // last one first, so b/2 precedes a/1. Both links lead back to /p, which has been visited, so
    // they add nothing.
    auto walked = ProjectTree::walk("/p", IgnoreRules(), false, 100, d);
    EXPECT_EQ(walked.files, (std::vector<std::string>{"root.txt", "b/2", "a/1"}));
    EXPECT_FALSE(walked.truncated);
    // The counter is never reset, so this check has to stand before the walks below. Three
    // listings cover /p, a and b.
    EXPECT_LE(d.lists, 3) << "each folder entered once";

    // Reaching the limit exactly is not a cut: three files with a limit of 3 are complete, and
    // with 2 one is left out.
    EXPECT_EQ(ProjectTree::walk("/p", IgnoreRules(), false, 3, d).truncated, false);
    auto cut = ProjectTree::walk("/p", IgnoreRules(), false, 2, d);
    EXPECT_EQ(cut.files.size(), 2u);
    EXPECT_TRUE(cut.truncated);

    MapDirectory linked;
    linked.folder("/p");
    linked.folder("/elsewhere");
    linked.files["/elsewhere/x"] = "";
    linked.links["/p/l"] = "/elsewhere";
    linked.links["/p/broken"] = "/nowhere";
    // A link to a folder is listed as a folder, a broken one as a file. The walk names what it
    // finds by the path through the link, l/x, and not by the target's path.
    EXPECT_EQ(names(ProjectTree::children("/p", "/p", IgnoreRules(), false, linked)),
              (std::vector<std::string>{"l/", "broken"}));
    EXPECT_EQ(ProjectTree::walk("/p", IgnoreRules(), false, 10, linked).files,
              (std::vector<std::string>{"broken", "l/x"}));
}

// Numbering starts at 2 and goes before the extension, taking the first number not in use. A name
// such as .env has no extension, so the number goes at the end.
TEST(ProjectTree, UntitledAndFreeNames) {
    EXPECT_EQ(ProjectTree::untitled("md", {"untitled.md"}), "untitled 2.md");
    EXPECT_EQ(ProjectTree::untitled("", {"untitled", "untitled 2"}), "untitled 3");
    EXPECT_EQ(ProjectTree::freeName("notes.md", {"notes.md", "notes 2.md"}), "notes 3.md");
    EXPECT_EQ(ProjectTree::freeName("README", {"README"}), "README 2");
    EXPECT_EQ(ProjectTree::freeName(".env", {".env"}), ".env 2");
}

TEST(ProjectTree, CreateKindsNamesAndRefusals) {
    MapDirectory d;
    d.folder("/p");
    d.files["/p/notes.md"] = "";
    d.files["/p/notes 2.md"] = "";
    d.files["/p/README"] = "";
    struct Case {
        std::string kind;
        std::optional<std::string> name;
        std::string path;
        std::string body;
        mode_t mode;
    };
    // A given name keeps its own extension or lack of one, while the kind still chooses the
    // starting text: README gets the markdown heading. An unknown kind falls back to an empty .txt
    // file. Scripts are created executable.
    const Case cases[] = {
        {"md", "notes.md", "/p/notes 3.md", "# Untitled\n", 0644},
        {"md", "README", "/p/README 2", "# Untitled\n", 0644},
        {"py", std::nullopt, "/p/untitled.txt", "", 0644},
        {"sh", std::nullopt, "/p/untitled.sh", "#!/bin/sh\n", 0755},
        {"json", std::nullopt, "/p/untitled.json", "{}\n", 0644},
    };
    for (const auto& c : cases) {
        auto made = ProjectTree::create("/p", c.kind, c.name, std::nullopt, d);
        ASSERT_TRUE(made) << made.error();
        EXPECT_EQ(*made, c.path);
        EXPECT_EQ(d.files[c.path], c.body);
        EXPECT_EQ(d.modes[c.path], c.mode);
    }
    // A name has to be a single component: separators, dot names, the empty name and a NUL byte
    // are refused. Joined to /p, the first would end at /.zshrc, which the check after the loop
    // looks for.
    for (const std::string& bad : std::vector<std::string>{"../../.zshrc", "..", ".", "", "a/b", std::string("a\0b", 3)}) {
        auto refused = ProjectTree::create("/p", "md", bad, std::nullopt, d);
        EXPECT_FALSE(refused) << bad;
    }
    EXPECT_EQ(d.files.count("/.zshrc"), 0u);

    // The listing shows both names as free, but the create finds them taken. Each is taken once
    // and filled with "theirs", so the third attempt succeeds, and a body passed in replaces the
    // default text.
    d.takenOnCreate = {"untitled.md", "untitled 2.md"};
    auto raced = ProjectTree::create("/p", "md", std::nullopt, std::string("mine"), d);
    ASSERT_TRUE(raced);
    EXPECT_EQ(*raced, "/p/untitled 3.md") << "a name taken after the listing is never written over";
    EXPECT_EQ(d.files["/p/untitled.md"], "theirs");
    EXPECT_EQ(d.files["/p/untitled 3.md"], "mine");

    // A folder that does not exist is an error and is not created on the way.
    EXPECT_FALSE(ProjectTree::create("/missing", "md", std::nullopt, std::nullopt, d));
}

}  // namespace
}  // namespace vorn
