// Looking up the record a verb names, and the machine answer when there is none.
#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quon-zire/cli/VerbOutcome.h"
#include "quon-zire/cli/VerbSession.h"
#include "support/TestSupport.h"

namespace quon {
namespace {

class RequireRecord : public ::testing::Test {
protected:
    // Runs require_record(id) in a child whose standard output goes to a file; gives that output.
    std::string answer_for_missing(const std::string& id) {
        std::string out = dir / "answer";
        EXPECT_EXIT(
            {
                int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                ::dup2(fd, STDOUT_FILENO);
                require_record(id);
            },
            ::testing::ExitedWithCode(2), "");
        std::ifstream in(out);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    vorn::test::TempDir dir{"qz-req"};
    vorn::test::ScopedEnv sessions{"VORN_SESSIONS_DIR", dir.path()};
};

TEST_F(RequireRecord, ParsedRecordOrNullForText) {
    std::ofstream(dir / "ab.json") << R"({"lane":"agent"})";
    std::ofstream(dir / "cd.json") << "not json";
    EXPECT_EQ(require_record("ab"), nlohmann::json({{"lane", "agent"}}));
    EXPECT_TRUE(require_record("cd").is_null());
}

TEST_F(RequireRecord, NoSuchSessionAnswer) {
    EXPECT_EQ(answer_for_missing("ef"), "{\"error\":\"no_such_session\",\"id\":\"ef\",\"ok\":false}\n");
    // An id that cannot name a session is answered the same way, and no path is built from it.
    EXPECT_EQ(answer_for_missing("../x"), "{\"error\":\"no_such_session\",\"id\":\"../x\",\"ok\":false}\n");
}

TEST(MachineAnswer, CompactSortedOneLine) {
    EXPECT_EQ(machine_answer({{"ok", false}, {"id", "a\nb"}, {"error", "refused"}, {"reason", nullptr}}),
              "{\"error\":\"refused\",\"id\":\"a\\nb\",\"ok\":false,\"reason\":null}\n");
}

}  // namespace
}  // namespace quon
