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

}  // namespace
}  // namespace vorn
