#include <gtest/gtest.h>

#include "Vorn/agents/HolderVerbs.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using HolderRecovery::Outcome;

// The application's reading of the recovery verbs, against the holder program this tree builds.
TEST(HolderVerbsRealHolder, ReadsTheAnswersOfTheRealHolder) {
    const std::string holder = std::string(VORN_BINARY_DIR) + "/bin/quon-hold";
    test::TempDir sessions{"vorn-rh"};
    test::ScopedEnv dir{"VORN_SESSIONS_DIR", sessions.path()};

    auto rows = HolderVerbs::listRecoverable(holder);
    ASSERT_TRUE(rows) << "the holder has the recovery verbs";
    EXPECT_TRUE(rows->empty());

    Outcome dismissed = HolderVerbs::dismiss(holder, "0c1d2e3f");
    EXPECT_EQ(dismissed.kind, Outcome::Kind::dismissed);
    EXPECT_EQ(dismissed.already, std::optional<std::string>("gone"));

    EXPECT_EQ(HolderVerbs::recover(holder, "0c1d2e3f", HolderVerbs::RecoverMode::resume).kind, Outcome::Kind::noSuchSession);
    // An identifier that is not the holder's form never reaches the program.
    EXPECT_NE(HolderVerbs::recover(holder, "../0c1d", HolderVerbs::RecoverMode::resume).kind, Outcome::Kind::recovered);
}

}  // namespace
}  // namespace vorn
