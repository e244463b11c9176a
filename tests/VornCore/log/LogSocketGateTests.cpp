// The system log's socket: tried at the first line, then, while missing, once a minute at most; once
// it answers, every line goes to it.
#include <gtest/gtest.h>

#include "VornCore/log/LogSocketGate.h"

namespace vorn {
namespace {

TEST(LogSocketGate, AMissingSocketIsTriedAgainOnlyAfterAMinute) {
    struct Line {
        double at;
        bool tries;
        bool socketThere;  // what a try at that moment finds
    };
    // Lines a few milliseconds apart, then a log daemon that comes up at 100 s.
    const Line lines[] = {
        {10.0, true, false}, {10.001, false, false}, {30.0, false, false}, {69.99, false, false},
        {70.0, true, false}, {71.0, false, false},   {100.0, false, true}, {130.0, true, true},
        {130.5, true, true}, {131.0, true, true},
    };
    LogSocketGate gate;
    int tries = 0;
    for (const auto& line : lines) {
        SCOPED_TRACE(line.at);
        EXPECT_EQ(gate.shouldTry(line.at), line.tries);
        if (!gate.shouldTry(line.at)) continue;
        ++tries;
        gate.tried(line.socketThere, line.at);
    }
    EXPECT_TRUE(gate.reachable());
    EXPECT_EQ(tries, 5);
}

}  // namespace
}  // namespace vorn
