/*
 * Feeds the parsers of system files short sample texts, so their fallbacks can be checked on any
 * host, then asks the real machine only for answers that are present and plausible.
 */
#include <gtest/gtest.h>

#include "Platform/system/MachineFacts.h"

namespace vorn {
namespace {

TEST(DeckPlanMachineFacts, ParsersOfTheSystemFiles) {
    EXPECT_EQ(MachineFacts::cpuModelIn("processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD Ryzen 7 5800X 8-Core Processor\n"),
              "AMD Ryzen 7 5800X 8-Core Processor");
    // A text with no "model name" line, or an empty one, gives a dash to show rather than an empty
    // string.
    EXPECT_EQ(MachineFacts::cpuModelIn("processor : 0\nBogoMIPS : 50\n"), "\u2014");
    EXPECT_EQ(MachineFacts::cpuModelIn(""), "\u2014");
    // The code name in brackets is cut off. Without PRETTY_NAME the plain NAME serves, quoted or
    // not, and with neither the answer is "Linux".
    EXPECT_EQ(MachineFacts::osTextIn("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n"),
              "Debian GNU/Linux 12");
    EXPECT_EQ(MachineFacts::osTextIn("NAME=Arch\n"), "Arch");
    EXPECT_EQ(MachineFacts::osTextIn("garbage"), "Linux");
    EXPECT_EQ(MachineFacts::bootTimeIn("cpu  1 2 3\nbtime 1765700000\nprocesses 9\n"), 1765700000);
    EXPECT_EQ(MachineFacts::bootTimeIn("btime x\n"), std::nullopt);
    EXPECT_EQ(MachineFacts::bootTimeIn(""), std::nullopt);
    EXPECT_EQ(MachineFacts::gecosFullName("Ada Lovelace,,,"), "Ada Lovelace");
    EXPECT_EQ(MachineFacts::gecosFullName(""), "");
}

TEST(DeckPlanMachineFacts, ThisMachineAnswers) {
    EXPECT_FALSE(MachineFacts::name().empty());
    EXPECT_FALSE(MachineFacts::userFullName().empty());
    EXPECT_GE(MachineFacts::activeProcessors(), 1);
    EXPECT_GT(MachineFacts::physicalMemory(), 0u);
    EXPECT_TRUE(MachineFacts::bootTime().has_value());
}

}  // namespace
}  // namespace vorn
