/*
 * Runs HolderVerbs against a stub program and checks how exit codes and printed JSON become rows
 * and outcomes. Each test sets the answer through STUB_OUT and STUB_EXIT before the call, then may
 * read the arguments back from the file named in STUB_ARGS. That file also shows whether the
 * program was started at all.
 */
#include <gtest/gtest.h>

#include "Platform/files/AtomicFile.h"
#include "Vorn/agents/HolderVerbs.h"
#include "Vorn/base/Log.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using HolderRecovery::Outcome;

const std::string kStub = std::string(VORN_FIXTURES_DIR) + "/agents/stub-holder";

// argsFile has to be declared before args, whose initializer reads it.
struct HolderVerbsTest : ::testing::Test {
    test::TempDir dir{"vorn-verbs"};
    std::string argsFile = dir / "args";
    test::ScopedEnv args{"STUB_ARGS", argsFile};
    // The fallback text tells a program that never ran from one that ran without arguments.
    std::string recordedArgs() { return readWholeFile(argsFile).value_or("<not run>"); }
};

TEST_F(HolderVerbsTest, ListRunsTheVerbAndReadsRows) {
    test::ScopedEnv out{"STUB_OUT",
                        R"([{"id":"0c1d2e3f","cwd":"/w","lane":"agent","lost":"crash","lost_at":978307300}])"};
    auto rows = HolderVerbs::listRecoverable(kStub);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    // lostAt is lost_at less 978307200, so 978307300 in the row becomes 100.
    EXPECT_DOUBLE_EQ((*rows)[0].lostAt, 100);
    EXPECT_EQ(recordedArgs(), "list\n--recoverable\n--json\n");
}

TEST_F(HolderVerbsTest, ListFromAHolderWithoutRecoveryVerbs) {
    // This row has no lost or lost_at. The whole answer then counts as a failure, not as a list
    // with a poorer row.
    test::ScopedEnv out{"STUB_OUT", R"([{"id":"0c1d2e3f","cwd":"/w"}])"};
    EXPECT_FALSE(HolderVerbs::listRecoverable(kStub));
    EXPECT_FALSE(HolderVerbs::listRecoverable(dir / "no-such-program"));
}

TEST_F(HolderVerbsTest, FirstCandidateWithTheVerbsAnswers) {
    test::TempDir home{"vorn-verbs-home"};
    test::ScopedEnv env{"HOME", home.path()};
    Log::resetForTesting();
    test::ScopedEnv out{"STUB_OUT", "[]"};
    // The missing program is passed over and the stub answers. Its empty list is a valid answer,
    // unlike the failure below, where no candidate is left.
    auto rows = HolderVerbs::listRecoverable(std::vector<std::string>{dir / "missing", kStub});
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->empty());
    EXPECT_FALSE(HolderVerbs::listRecoverable(std::vector<std::string>{dir / "missing"}));
    EXPECT_NE(readWholeFile(Log::url()).value_or("").find("recovery: no holder here has the recovery verbs \u2014 ledger only"),
              std::string::npos);
    // Comes while HOME still points to the temporary directory.
    Log::resetForTesting();
}

TEST_F(HolderVerbsTest, RecoverAndDismissAnswersForEachExitCode) {
    struct Case {
        const char* exit;
        const char* out;
        Outcome outcome;
    };
    using K = Outcome::Kind;
    // Exit code and JSON are read together: code 1 with cwd_missing is its own outcome, while code
    // 1 with plain text is a general failure without an error name. An unknown code such as 9
    // keeps the error text it came with.
    const Case cases[] = {
        {"0", R"({"ok":true,"id":"5e0f1a2b","recovered_from":"0c1d2e3f","resumed":true})",
         Outcome::recovered("5e0f1a2b", true)},
        {"1", R"({"ok":false,"error":"cwd_missing","id":"0c1d2e3f","cwd":"/gone"})", Outcome::of(K::cwdMissing)},
        {"1", "usage: recover <id>", Outcome::failed(1, std::nullopt)},
        {"2", R"({"ok":false,"error":"no_such_session","id":"0c1d2e3f"})", Outcome::of(K::noSuchSession)},
        {"3", R"({"ok":false,"error":"refused","reason":"holder_alive","id":"0c1d2e3f"})", Outcome::of(K::holderAlive)},
        {"4", R"({"ok":false,"error":"holder_did_not_answer","id":"0c1d2e3f"})", Outcome::of(K::noAnswer)},
        {"5", "", Outcome::failed(5, std::nullopt)},
        {"6", R"({"ok":false,"error":"vendor_no_resume","reason":"no_session_id","id":"0c1d2e3f","source":"grok"})",
         Outcome::cannotResume("no_session_id")},
        {"9", R"({"ok":false,"error":"odd"})", Outcome::failed(9, "odd")},
    };
    for (const auto& c : cases) {
        // Scoped to one turn of the loop, so the last case's exit code does not reach the dismiss
        // call below.
        test::ScopedEnv exit{"STUB_EXIT", c.exit};
        test::ScopedEnv out{"STUB_OUT", c.out};
        EXPECT_EQ(HolderVerbs::recover(kStub, "0c1d2e3f", HolderVerbs::RecoverMode::resume), c.outcome) << c.exit << " " << c.out;
    }
    test::ScopedEnv out{"STUB_OUT", R"({"ok":true,"id":"0c1d2e3f","already":"dismissed"})"};
    EXPECT_EQ(HolderVerbs::dismiss(kStub, "0c1d2e3f"), Outcome::dismissed("dismissed"));
    // The file holds the last call alone, although nine recover calls came before it.
    EXPECT_EQ(recordedArgs(), "dismiss\n0c1d2e3f\n");
}

TEST_F(HolderVerbsTest, FreshIsAnArgumentAndBadIdsNeverRun) {
    test::ScopedEnv out{"STUB_OUT", R"({"ok":true,"id":"5e0f1a2b","resumed":false})"};
    EXPECT_EQ(HolderVerbs::recover(kStub, "0c1d2e3f", HolderVerbs::RecoverMode::fresh).line(), "RESTARTED AS 5e0f1a2b");
    EXPECT_EQ(recordedArgs(), "recover\n0c1d2e3f\n--fresh\n");
    // A marker in place of the earlier arguments: if any bad id started the stub, this text would
    // be replaced.
    ASSERT_TRUE(writeFileAtomically(argsFile, "untouched"));
    // Shell characters, an option, 17 characters, a path and an empty id: each is answered as an
    // unknown session without starting the program.
    for (std::string bad : {"0c1d2e3f; rm -rf ~", "--fresh", "0c1d2e3f0c1d2e3f0", "../0c1d2e", ""}) {
        EXPECT_EQ(HolderVerbs::recover(kStub, bad, HolderVerbs::RecoverMode::resume), Outcome::of(Outcome::Kind::noSuchSession)) << bad;
        EXPECT_EQ(HolderVerbs::dismiss(kStub, bad), Outcome::of(Outcome::Kind::noSuchSession)) << bad;
    }
    EXPECT_EQ(recordedArgs(), "untouched");
}

TEST_F(HolderVerbsTest, ProgramThatCannotStartIsAFailure) {
    Outcome o = HolderVerbs::recover(dir / "missing", "0c1d2e3f", HolderVerbs::RecoverMode::resume);
    EXPECT_EQ(o.kind, Outcome::Kind::failed);
    // No exit status can be -1, so it tells a failed start from a program that ran and failed.
    EXPECT_EQ(o.code, -1);
}

}  // namespace
}  // namespace vorn
