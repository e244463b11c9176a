/*
 * Reads and writes the agent's settings file in a temporary HOME and compares the bytes and
 * permissions left on disk. The model test takes the stored line, lets the file change, then puts
 * the line back through SessionControls and AgentSettingsFile.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Vorn/agents/AgentSettingsFile.h"
#include "VornCore/agents/SessionControls.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

// Members are built in this order and destroyed in reverse: env and file need the path of home,
// and env goes before the directory does.
struct AgentSettingsFileTest : ::testing::Test {
    test::TempDir home{"vorn-settings"};
    test::ScopedEnv env{"HOME", home.path()};
    std::string file = home.path() + "/.claude/settings.json";
    void SetUp() override { ASSERT_TRUE(Paths::makeDirectories(home.path() + "/.claude")); }
    // stat follows links, so this gives the mode of the target. A failed stat gives 0, which
    // matches none of the expected modes.
    static mode_t modeOf(const std::string& p) {
        struct stat st{};
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

TEST_F(AgentSettingsFileTest, RestoringTheModelKeepsModeAndOtherKeys) {
    const std::string before = "{\n  \"effortLevel\": \"high\",\n  \"model\": \"opus\"\n}\n";
    ASSERT_TRUE(writeFileAtomically(file, before, {.mode = 0600}));
    // Must be taken before the file is overwritten below, as it is the only copy of the old model
    // line.
    auto previous = SessionControls::modelLine(AgentSettingsFile::read().value());
    // The CLI changes its stored default while the user switches this session's model.
    ASSERT_TRUE(writeFileAtomically(file, "{\n  \"effortLevel\": \"high\",\n  \"model\": \"haiku\"\n}\n", {.mode = 0600}));
    auto restored = SessionControls::restoreModel(AgentSettingsFile::read().value(), previous);
    ASSERT_TRUE(restored);
    ASSERT_TRUE(AgentSettingsFile::write(*restored));
    EXPECT_EQ(AgentSettingsFile::read().value(), before);
    EXPECT_EQ(modeOf(file), 0600u);
}

TEST_F(AgentSettingsFileTest, ALinkedSettingsFileStaysALink) {
    std::string real = home / "dotfiles-settings.json";
    ASSERT_TRUE(writeFileAtomically(real, "{}", {.mode = 0640}));
    ASSERT_EQ(::symlink(real.c_str(), file.c_str()), 0);
    ASSERT_TRUE(AgentSettingsFile::write("{\n  \"model\": \"opus\"\n}"));
    struct stat st{};
    // lstat looks at the link itself; stat would report the target and hide a link replaced by a
    // plain file.
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readWholeFile(real).value(), "{\n  \"model\": \"opus\"\n}");
    EXPECT_EQ(modeOf(real), 0640u);
}

// SetUp makes the directory but no file.
TEST_F(AgentSettingsFileTest, MissingFileIsAnError) { EXPECT_FALSE(AgentSettingsFile::read()); }

}  // namespace
}  // namespace vorn
