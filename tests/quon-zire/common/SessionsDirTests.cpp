/*
 * Pins down where session files live, how their names are built and which shell a login gets. The
 * sessions directory comes from VORN_SESSIONS_DIR, else from HOME, else from the user's account
 * entry; preparing it leaves a directory with mode 0700 or gives an error that names the path.
 * File names are then built from a valid session id. The cases change environment variables within
 * one process, so the code under test has to read them at each call and must not remember an
 * earlier answer.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "quon-zire/holder/LoginShell.h"
#include "quon-zire/common/SessionPaths.h"
#include "quon-zire/common/SessionsDir.h"
#include "support/TestSupport.h"

namespace quon {
namespace {

using vorn::test::ScopedEnv;
using vorn::test::TempDir;

TEST(SessionsDir, ComesFromTheVariableOrTheHome) {
    ScopedEnv home("HOME", std::string("/Users/a/"));
    {
        // An empty variable counts as unset, so HOME decides; its trailing slash must not be
        // doubled in the result.
        ScopedEnv dir("VORN_SESSIONS_DIR", std::string(""));
        EXPECT_EQ(sessions_dir(), "/Users/a/Library/Application Support/Vorn/sessions");
    }
    {
        ScopedEnv dir("VORN_SESSIONS_DIR", std::string("/x/y"));
        EXPECT_EQ(sessions_dir(), "/x/y");
    }
}

TEST(SessionsDir, WithoutAUsableHomeTheUsersOwnHomeIsUsedNeverTmp) {
    ScopedEnv dir("VORN_SESSIONS_DIR", std::nullopt);
    struct passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    std::string expected = std::string(entry->pw_dir);
    if (expected.back() != '/') expected += "/";
    expected += "Library/Application Support/Vorn/sessions";
    // HOME is unset, then empty, then not valid UTF-8, as the byte 0xff never occurs in that
    // encoding. Each time the account entry is used instead.
    for (std::optional<std::string> value : {std::optional<std::string>(), std::optional<std::string>(""),
                                             std::optional<std::string>("/home/\xff")}) {
        ScopedEnv home("HOME", value);
        EXPECT_EQ(sessions_dir(), expected);
        EXPECT_NE(sessions_dir().rfind("/tmp", 0), 0u);
    }
}

TEST(SessionsDir, PreparingMakesAPrivateDirectoryAndRefusesUnsafeOnes) {
    TempDir temp{"qzd"};
    std::string dir = temp / "a/b/sessions";
    ASSERT_TRUE(prepare_sessions_dir(dir));
    struct stat st{};
    ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // A directory that already exists with looser rights is tightened to 0700, not refused.
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    ASSERT_TRUE(prepare_sessions_dir(dir));
    ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // The link points to a directory that was accepted a moment ago, so the refusal is about the
    // link itself and not its target.
    std::string link = temp / "link";
    std::filesystem::create_symlink(dir, link);
    auto refused = prepare_sessions_dir(link);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), link + " is a symbolic link");

    std::string file = temp / "file";
    std::ofstream(file) << "x";
    EXPECT_FALSE(prepare_sessions_dir(file));

    if (::geteuid() == 0) {  // only root can hand a directory to another user
        std::string foreign = temp / "foreign";
        ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        auto other = prepare_sessions_dir(foreign);
        ASSERT_FALSE(other);
        EXPECT_EQ(other.error(), foreign + " belongs to another user");
    }
}

TEST(SessionPaths, OnlyASessionIdBuildsPaths) {
    auto paths = session_paths("/d", "Ab12");
    ASSERT_TRUE(paths);
    EXPECT_EQ(paths->socket, "/d/Ab12.sock");
    EXPECT_EQ(paths->socket_tmp, "/d/Ab12.sock.tmp");
    EXPECT_EQ(paths->record, "/d/Ab12.json");
    EXPECT_EQ(paths->record_tmp, "/d/Ab12.json.tmp");
    EXPECT_EQ(paths->signals_log, "/d/Ab12.signals.log");
    EXPECT_EQ(paths->agent_log, "/d/Ab12.agent.log");
    // Rejected are the empty id, path characters, 17 hex digits where 16 are the limit, and a
    // letter that is not hex.
    for (std::string id : {"", "../etc/passwd", "a/b", "0123456789abcdef0", "x"}) EXPECT_FALSE(session_paths("/d", id));
}

TEST(LoginShell, TakesAKnownExistingAbsoluteShellOnly) {
    // Machines without zsh fall back to /bin/sh, so the expected value is worked out where the
    // test runs.
    std::string fallback = ::access("/bin/zsh", F_OK) == 0 ? "/bin/zsh" : "/bin/sh";
    struct Case {
        std::optional<std::string> shell;
        std::string expected;
    };
    std::vector<Case> cases = {
        {"/bin/sh", "/bin/sh"},
        {"bin/sh", fallback},            // relative
        {"/usr/bin/fish", fallback},     // not a known shell
        {"/nowhere/bash", fallback},     // missing
        {std::nullopt, fallback},
    };
    for (const auto& c : cases) {
        ScopedEnv shell("SHELL", c.shell);
        EXPECT_EQ(choose_login_shell(), c.expected) << c.shell.value_or("(unset)");
    }
}

}  // namespace
}  // namespace quon
