// The Kesp door with a fake tool: one index build for two callers, no build over an existing index,
// the verdict of an empty answer, the index path replacing an inherited one, a hung build cut off
// with the lock freed, and no index left by a failed build.
#include <gtest/gtest.h>

#include <thread>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Vorn/desk/KespDoor.h"
#include "Vorn/base/Log.h"
#include "support/TestSupport.h"

namespace vorn::test {
namespace {

struct KespDoorTest : ::testing::Test {
    TempDir home{"vorn-kesp"};
    ScopedEnv env{"HOME", home.path()};
    ScopedEnv tool{"VORN_KESP", home / "kesp"};
    ScopedEnv inherited{"KESP_INDEX", std::string("/somewhere/else.json")};

    KespDoorTest() { Log::resetForTesting(); }
    ~KespDoorTest() override {
        KespDoor::buildTimeout = 60.0;
        KespDoor::runTimeout = 10.0;
        Log::resetForTesting();
    }
    // A tool whose build runs `build` (a shell snippet) and whose other verbs echo their environment.
    void install(const std::string& build) {
        AtomicWriteOptions exec;
        exec.mode = 0755;
        std::string script = "#!/bin/sh\n"
                             "if [ \"$2\" = build ]; then echo \"$KESP_CALLER\" >> \"" + home.path() + "/builds\"; " + build +
                             "; fi\n"
                             "printf '{\"caller\":\"%s\",\"index\":\"%s\"}' \"$KESP_CALLER\" \"$KESP_INDEX\"\n";
        ASSERT_TRUE(writeFileAtomically(home / "kesp", script, exec));
    }
    std::string builds() { return readWholeFile(home / "builds").value_or(""); }
    std::string log() { return readWholeFile(Log::url()).value_or(""); }
};

TEST_F(KespDoorTest, TwoCallersRunOneBuild) {
    install("sleep 0.3; echo '{}' > \"$KESP_INDEX\"; echo '{\"verdict\":\"ok\"}'; exit 0");
    std::thread a([] { KespDoor::ensureIndex("vorn-warm"); });
    std::thread b([] { KespDoor::ensureIndex("vorn-snap"); });
    a.join();
    b.join();
    const std::string built = builds();
    EXPECT_EQ(std::count(built.begin(), built.end(), '\n'), 1);
    EXPECT_TRUE(Paths::exists(KespDoor::index()));
    EXPECT_NE(log().find("kesp: built Vorn's index (ok) in "), std::string::npos) << log();
    EXPECT_NE(log().find(" s \u2192 " + KespDoor::index()), std::string::npos);
}

TEST_F(KespDoorTest, AnExistingIndexIsUsedWithoutABuildOrALine) {
    install("exit 0");
    ASSERT_TRUE(writeFileAtomically(KespDoor::index(), "{}"));
    KespDoor::ensureIndex("vorn-ask");
    EXPECT_EQ(builds(), "");
    EXPECT_EQ(log().find("kesp:"), std::string::npos);
}

TEST_F(KespDoorTest, TheToolGetsTheCallerAndTheDoorsIndex) {
    install("exit 0");
    std::string answer = KespDoor::exec({"--json", "find", "--", "battery"}, "vorn-ask");
    EXPECT_EQ(answer, "{\"caller\":\"vorn-ask\",\"index\":\"" + KespDoor::index() + "\"}");
    EXPECT_EQ(KespDoor::environment("vorn-snap")["KESP_INDEX"], KespDoor::index());
    EXPECT_EQ(KespDoor::environment("vorn-snap")["KESP_CALLER"], "vorn-snap");
}

TEST_F(KespDoorTest, AnEmptyOrFailedBuildLeavesNoIndex) {
    install("exit 0");  // says nothing, writes nothing
    KespDoor::ensureIndex("vorn-ask");
    EXPECT_NE(log().find("kesp: built Vorn's index (?) in "), std::string::npos) << log();
    EXPECT_FALSE(Paths::exists(KespDoor::index()));
    // Writes a half index and fails: nothing is kept, and the next caller builds again.
    install("echo '{\"half' > \"$KESP_INDEX\"; echo '{\"verdict\":\"failed\"}'; exit 3");
    KespDoor::ensureIndex("vorn-ask");
    EXPECT_FALSE(Paths::exists(KespDoor::index()));
    const std::string built = builds();
    EXPECT_EQ(std::count(built.begin(), built.end(), '\n'), 2);
    for (const auto& name : FileSystem::list(Paths::parent(KespDoor::index())))
        EXPECT_EQ(name.find("building"), std::string::npos) << name;
}

TEST_F(KespDoorTest, TheWarmUpEnsuresTheIndexThenFindsOnce) {
    AtomicWriteOptions exec;
    exec.mode = 0755;
    const std::string calls = home / "calls";
    ASSERT_TRUE(writeFileAtomically(home / "kesp",
                                    "#!/bin/sh\necho \"$KESP_CALLER $*\" >> '" + calls + "'\n"
                                    "if [ \"$2\" = build ]; then sleep 1.1; echo '{}' > \"$KESP_INDEX\"; fi\n"
                                    "echo '{\"verdict\":\"ok\"}'\n",
                                    exec));
    KespDoor::warmUp();
    EXPECT_EQ(readWholeFile(calls).value_or(""), "vorn-warm --json build\nvorn-warm --json find -- battery\n");
    EXPECT_NE(log().find("kesp: index warmed at launch in 1."), std::string::npos) << log();
    // With the index in place the warm-up is one quick find, and says nothing.
    const size_t logged = log().size();
    KespDoor::warmUp();
    const std::string twice = "vorn-warm --json build\nvorn-warm --json find -- battery\nvorn-warm --json find -- battery\n";
    EXPECT_EQ(readWholeFile(calls).value_or(""), twice);
    EXPECT_EQ(log().find("kesp:", logged), std::string::npos) << log();
    // Without the tool it does nothing at all.
    ASSERT_TRUE(FileSystem::remove(home / "kesp"));
    KespDoor::warmUp();
    EXPECT_EQ(readWholeFile(calls).value_or(""), twice);
}

TEST_F(KespDoorTest, AHungBuildIsStoppedAndFreesTheLock) {
    install("sleep 30");
    KespDoor::buildTimeout = 0.3;
    KespDoor::ensureIndex("vorn-warm");
    EXPECT_NE(log().find("kesp: index build gave no answer within 0.3 s"), std::string::npos) << log();
    install("echo '{}' > \"$KESP_INDEX\"; echo '{\"verdict\":\"ok\"}'; exit 0");
    KespDoor::ensureIndex("vorn-ask");  // would wait forever on a lock still held
    EXPECT_TRUE(Paths::exists(KespDoor::index()));
    KespDoor::runTimeout = 0.3;
    AtomicWriteOptions exec;
    exec.mode = 0755;
    ASSERT_TRUE(writeFileAtomically(home / "kesp", "#!/bin/sh\nsleep 30\n", exec));
    EXPECT_EQ(KespDoor::exec({"--json", "run", "x"}, "vorn-ask"), "");
}

}  // namespace
}  // namespace vorn::test
