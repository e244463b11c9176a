// A holder child never inherits the variables that mark an agent's own session.
#include <gtest/gtest.h>

#include "VornCore/agents/HolderEnvironment.h"

namespace vorn {
namespace {

TEST(TermHolder, ChildEnvironmentsDropTheAgentMarks) {
    // Names are matched exactly and case counts: CLAUDE_CODE_SSE is dropped while CLAUDE_CODE and
    // the lower-case claudecode stay. VORN_SESSIONS_DIR goes too, so a child isn't pointed at the
    // app's own setting.
    const std::map<std::string, std::string> app{{"CLAUDECODE", "1"},     {"CLAUDE_PID", "7"},  {"CLAUDE_EFFORT", "max"},
                                                 {"CLAUDE_CODE_SSE", "x"}, {"CLAUDE_CODE", "y"}, {"claudecode", "z"},
                                                 {"AI_AGENT", "claude"},   {"PATH", "/bin"},     {"VORN_SESSIONS_DIR", "/elsewhere"}};
    const std::map<std::string, std::string> terminal{
        {"CLAUDE_CODE", "y"}, {"claudecode", "z"}, {"AI_AGENT", "claude"}, {"PATH", "/bin"}};
    EXPECT_EQ(HolderEnvironment::terminalSet(app), terminal);
    auto lane = terminal;
    // A lane gets the terminal set less AI_AGENT, so a mark added to one set must be weighed for
    // the other.
    lane.erase("AI_AGENT");
    EXPECT_EQ(HolderEnvironment::laneSet(app), lane);
}

}  // namespace
}  // namespace vorn
