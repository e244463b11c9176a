/*
 * Reads the machine's names, system version and architecture from the running host, then again
 * with pinned values in their place. The pin outlives the call that sets it, so the second test
 * saves the real architecture first and lifts the pin before it ends.
 */
#include <gtest/gtest.h>

#include "Platform/system/HostInfo.h"

namespace vorn {
namespace {

TEST(HostInfo, NamesAreSingleLinesAndTheModelIsNeverEmpty) {
    std::string model = HostInfo::hardwareModel();
    EXPECT_FALSE(model.empty());
    EXPECT_EQ(model.find('\n'), std::string::npos);
    EXPECT_EQ(HostInfo::localHostName().find('\0'), std::string::npos);
}

TEST(HostInfo, SystemVersionAndArchitectureComeFromTheKernelUnlessPinned) {
    auto version = HostInfo::operatingSystemVersion();
    EXPECT_GT(version.major, 0) << "a running kernel has a release number";
    EXPECT_EQ(version.name, "Linux") << "the system by its own name";
    std::string arch = HostInfo::machineArchitecture();
    EXPECT_FALSE(arch.empty());
    EXPECT_EQ(arch.find('\n'), std::string::npos);
    HostInfo::overrideForTesting(HostInfo::OSVersion{14, 5, "Pinned"}, std::string("arm64"));
    EXPECT_EQ(HostInfo::operatingSystemVersion().major, 14);
    EXPECT_EQ(HostInfo::operatingSystemVersion().minor, 5);
    EXPECT_EQ(HostInfo::operatingSystemVersion().name, "Pinned");
    EXPECT_EQ(HostInfo::machineArchitecture(), "arm64");
    // Two empty optionals lift the pin. Without this, later tests in the same program would still
    // read version 14.5 and arm64.
    HostInfo::overrideForTesting(std::nullopt, std::nullopt);
    EXPECT_EQ(HostInfo::machineArchitecture(), arch);
}

}  // namespace
}  // namespace vorn
