#include <gtest/gtest.h>

#include "VornCore/windows/DisplayIdentity.h"

namespace vorn {
namespace {

TEST(DisplayIdentity, FirstRuleThatAppliesGivesTheKey) {
    DisplayFacts full{7, 1552, 41001, 12345, "37D8832A-2D66-02CA-B9F7-8F30A301B230", "LG UltraFine", true};
    EXPECT_EQ(DisplayIdentity::key(full, 0), "vms:1552:41001:12345");
    DisplayFacts noSerial = full;
    noSerial.serial = 0;
    EXPECT_EQ(DisplayIdentity::key(noSerial, 0), "uuid:37D8832A-2D66-02CA-B9F7-8F30A301B230");
    noSerial.serial = 0xFFFFFFFFu;
    EXPECT_EQ(DisplayIdentity::key(noSerial, 0), "uuid:37D8832A-2D66-02CA-B9F7-8F30A301B230");
    noSerial.uuid.reset();
    EXPECT_EQ(DisplayIdentity::key(noSerial, 0), "name:LG UltraFine");
    noSerial.localizedName.clear();
    EXPECT_EQ(DisplayIdentity::key(noSerial, 0), "builtin");
    noSerial.builtin = false;
    EXPECT_EQ(DisplayIdentity::key(noSerial, 2), "ordinal:2");
    DisplayFacts unnumbered = full;
    unnumbered.displayNumber.reset();
    EXPECT_EQ(DisplayIdentity::key(unnumbered, 1), "ordinal:1");
}

}  // namespace
}  // namespace vorn
