#include <gtest/gtest.h>
#include <unistd.h>

#include "Platform/files/AtomicFile.h"
#include "Platform/system/InstanceRegistry.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

TEST(InstanceRegistry, SeesOnlyLiveEarlierCopiesWithTheSameIdentifier) {
    test::TempDir dir{"vorn-instances"};
    std::string path = dir / "instances";
    pid_t parent = ::getppid();
    auto start = InstanceRegistry::startTimeOf(parent);
    ASSERT_TRUE(start);
    // A live copy, a copy of another bundle, a dead pid, and the parent's pid with a reused start time.
    std::string text = std::to_string(parent) + " " + std::to_string(*start) + " com.telvane.vorn\n" +
                       std::to_string(parent) + " " + std::to_string(*start) + " com.other.app\n" +
                       "2147483000 5 com.telvane.vorn\n" + std::to_string(parent) + " " + std::to_string(*start + 1) +
                       " com.telvane.vorn\ngarbage line\n";
    ASSERT_TRUE(writeFileAtomically(path, text));
    {
        InstanceRegistry registry(path);
        auto earlier = registry.registerSelf("com.telvane.vorn");
        ASSERT_EQ(earlier.size(), 1u);
        EXPECT_EQ(earlier[0].pid, parent);
        std::string now = readWholeFile(path).value_or("");
        EXPECT_EQ(now.find("2147483000"), std::string::npos) << "stale entries drop out: " << now;
        EXPECT_NE(now.find(std::to_string(::getpid()) + " "), std::string::npos);
        // A second registry in the same process (a later copy) does not see its own entry twice.
        InstanceRegistry again(path);
        EXPECT_EQ(again.registerSelf("com.telvane.vorn").size(), 1u);
    }
    std::string after = readWholeFile(path).value_or("");
    EXPECT_EQ(after.find(std::to_string(::getpid()) + " "), std::string::npos) << "unregistered at the end: " << after;
}

TEST(InstanceRegistry, TheFirstCopySeesNoOneAndAMissingFolderIsMade) {
    test::TempDir dir{"vorn-instances"};
    InstanceRegistry registry(dir / "deep/folder/instances");
    EXPECT_TRUE(registry.registerSelf("com.telvane.vorn").empty());
    EXPECT_FALSE(InstanceRegistry::startTimeOf(2147483000));
}

}  // namespace
}  // namespace vorn
