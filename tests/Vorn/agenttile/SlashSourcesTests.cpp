#include <gtest/gtest.h>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Vorn/agenttile/SlashSources.h"
#include "VornCore/agenttile/SlashVersion.h"
#include "tests/support/TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace vorn {
namespace {

void write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(writeFileAtomically(path, text));
}

// A program file whose printable strings hold two built-in command records among binary noise.
std::string programBytes() {
    std::string bytes("\x7f" "ELF\x01\x02", 6);
    bytes += std::string(32, '\0');
    bytes += R"({name:"status",description:"Show the session status",type:"local"})";
    bytes += std::string(16, '\0');
    bytes += R"({name:"resume",description:"Resume a conversation",argumentHint:"[id]",type:"local-jsx"})";
    bytes += std::string(16, '\0');
    bytes += "unrelated printable text";
    return bytes;
}

class SlashSourcesTest : public ::testing::Test {
protected:
    test::TempDir home{"vorn-slash"};
    test::ScopedEnv env{"HOME", home.path()};
    std::string project = home / "proj";
    std::string runs = home / "strings-runs";

    // A strings stand-in that notes each run and then runs the real tool (or fails).
    std::string tool(bool fail = false) {
        const std::string path = home / (fail ? "strings-fail" : "strings-ok");
        std::string script = "#!/bin/sh\necho run >> '" + runs + "'\n";
        script += fail ? "/usr/bin/strings \"$@\"\nexit 3\n" : "exec /usr/bin/strings \"$@\"\n";
        write(path, script);
        ::chmod(path.c_str(), 0755);
        return path;
    }
    int runCount() {
        auto text = readWholeFile(runs);
        return text ? static_cast<int>(std::count(text->begin(), text->end(), '\n')) : 0;
    }
    std::string cache(const std::string& version) { return Paths::join(Paths::caches(), "slash-" + version + ".txt"); }
    static std::vector<std::string> names(const std::vector<SlashCommand>& list) {
        std::vector<std::string> out;
        for (const auto& c : list) out.push_back(c.name);
        return out;
    }
};

TEST_F(SlashSourcesTest, ScrapesOnceThenReadsTheCache) {
    write(home / ".local/share/claude/versions/2.1.0", programBytes());
    const std::string ok = tool();
    const auto first = SlashSources::load("2.1.0", project, ok);
    EXPECT_EQ(names(first), (std::vector<std::string>{"resume", "status"}));
    EXPECT_EQ(first[0].argumentHint, "[id]");
    EXPECT_TRUE(first[0].picker);
    EXPECT_EQ(first[1].source, "claude");
    EXPECT_EQ(runCount(), 1);
    EXPECT_TRUE(Paths::exists(cache("2.1.0")));
    EXPECT_EQ(SlashSources::load("2.1.0", project, ok), first);
    EXPECT_EQ(runCount(), 1);  // the second load read the cache
}

TEST_F(SlashSourcesTest, FollowsTheRelativeLinkWhenTheVersionIsNotInstalled) {
    write(home / ".local/share/claude/versions/9.9.9", programBytes());
    std::filesystem::create_directories(home / ".local/bin");
    ASSERT_EQ(::symlink("../share/claude/versions/9.9.9", (home / ".local/bin/claude").c_str()), 0);
    EXPECT_EQ(names(SlashSources::builtins("3.0.0", tool())), (std::vector<std::string>{"resume", "status"}));
    EXPECT_EQ(runCount(), 1);
}

TEST_F(SlashSourcesTest, NothingToScrapeOrAFailingScrapeLeavesNoCache) {
    EXPECT_TRUE(SlashSources::builtins("4.0.0", tool()).empty());
    EXPECT_EQ(runCount(), 0);
    EXPECT_FALSE(Paths::exists(cache("4.0.0")));

    write(home / ".local/share/claude/versions/4.0.0", programBytes());
    const std::string failing = tool(true);
    EXPECT_EQ(SlashSources::builtins("4.0.0", failing).size(), 2u);  // what it printed is still used
    EXPECT_FALSE(Paths::exists(cache("4.0.0")));
    SlashSources::builtins("4.0.0", failing);
    EXPECT_EQ(runCount(), 2);  // tried again
}

TEST_F(SlashSourcesTest, UnsafeVersionNamesBecomeCurrent) {
    write(home / ".local/share/claude/versions/current", programBytes());
    write(home / "Library/Caches/escape.txt", "");
    SlashSources::builtins("../../escape", tool());
    EXPECT_TRUE(Paths::exists(cache("current")));
    for (const auto& [version, safe] : std::vector<std::pair<std::string, std::string>>{
             {"2.1.0", "2.1.0"}, {"1.0.0-beta_2", "1.0.0-beta_2"}, {"a/b", "current"}, {"1..2", "current"}, {"", "current"}})
        EXPECT_EQ(SlashVersion::safe(version), safe) << version;
}

TEST_F(SlashSourcesTest, GathersCommandsSkillsAndPluginsFirstNameWins) {
    write(home / ".local/share/claude/versions/2.1.0", programBytes());
    write(home / ".claude/commands/status.md", "hidden by the built-in");
    write(home / ".claude/commands/deploy.md", "---\ndescription: \"Ship it\"\nargument-hint: <env>\n---\n");
    write(project + "/.claude/commands/deploy.md", "project deploy, hidden by the user's");
    write(project + "/.claude/commands/lint.md", "# Lint\nRun the linters");
    write(home / ".claude/skills/notes/SKILL.md", "---\nname: note-taker\ndescription: Takes notes\n---\n");
    write(home / ".claude/skills/empty/README.md", "no skill file");
    write(home / ".claude/plugins/cache/market/review/1.9.0/commands/old.md", "old version");
    write(home / ".claude/plugins/cache/market/review/1.10.0/commands/check.md", "Check the change");
    write(home / ".claude/plugins/cache/market/review/1.10.0/skills/deep/SKILL.md", "Deep review");
    const auto got = SlashSources::load("2.1.0", project, tool());
    EXPECT_EQ(names(got), (std::vector<std::string>{"deploy", "lint", "note-taker", "resume", "review:check",
                                                    "review:deep", "status"}));
    const auto find = [&](const std::string& n) { return *std::find_if(got.begin(), got.end(), [&](auto& c) { return c.name == n; }); };
    EXPECT_EQ(find("deploy").source, "user");
    EXPECT_EQ(find("deploy").argumentHint, "<env>");
    EXPECT_EQ(find("lint").source, "project");
    EXPECT_EQ(find("note-taker").source, "skill");
    EXPECT_EQ(find("review:check").source, "plugin:review");
    EXPECT_EQ(find("review:check").description, "Check the change");
    EXPECT_EQ(find("status").source, "claude");
}

TEST(SlashVersion, NewestByDottedNumbers) {
    struct Case {
        std::vector<std::string> names;
        std::optional<std::string> newest;
    } cases[] = {
        {{"1.9.0", "1.10.0"}, "1.10.0"},
        {{"1.2.0", "1.10.0"}, "1.10.0"},
        {{"2", "10", "9.9"}, "10"},
        {{"1.0", "1.0.0"}, "1.0.0"},
        {{"1.10.0", "main"}, "main"},
        {{"beta", "alpha"}, "beta"},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SlashVersion::newest(c.names), c.newest);
}

}  // namespace
}  // namespace vorn
