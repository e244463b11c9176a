// Facts from the process table, and the device names of terminal numbers.
#include <gtest/gtest.h>
#include <unistd.h>

#include "Platform/system/HostInfo.h"
#include "Platform/system/ProcessTable.h"

namespace vorn {
namespace {

// The major number sits in bits 8 to 19, the minor in the low 8 bits and again from bit 20 up. Bit
// 20 with a low byte of 4 is therefore 256 + 4 = 260. Each pts major after 136 carries on by 256,
// so major 137 with minor 1 is 257.
TEST(ProcessTable, TtyNumbers) {
    const std::pair<uint32_t, std::optional<std::string>> cases[] = {
        {0, std::nullopt},
        {(136u << 8) | 3, "/dev/pts/3"},
        {(136u << 8) | (1u << 20) | 4, "/dev/pts/260"},  // minor 260: its high bits sit above the major
        {(137u << 8) | 1, "/dev/pts/257"},
        {(4u << 8) | 2, "/dev/tty2"},
        {(5u << 8) | 0, std::nullopt},
    };
    for (const auto& [number, want] : cases) EXPECT_EQ(ProcessTable::ttyPath(number), want) << number;
}

TEST(ProcessTable, FactsOfThisProcess) {
    auto facts = ProcessTable::facts(::getpid());
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->parent, ::getppid());
    EXPECT_GT(facts->startTime, 0u);
    EXPECT_FALSE(facts->zombie);
    // Depends on the name of the test program, so renaming that program breaks this line.
    EXPECT_NE(ProcessTable::executablePath(::getpid()).find("platform_tests"), std::string::npos);
    EXPECT_FALSE(ProcessTable::facts(0));
    // Far above the highest pid Linux hands out, so no running process can have it.
    EXPECT_FALSE(ProcessTable::facts(999999999));
    EXPECT_EQ(ProcessTable::executablePath(999999999), "");
    EXPECT_FALSE(HostInfo::loginName().empty());
    EXPECT_FALSE(HostInfo::computerName().empty());
}

}  // namespace
}  // namespace vorn
