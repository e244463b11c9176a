#include <gtest/gtest.h>

#include "VornCore/shell/SemVer.h"

namespace {

struct Case {
    const char* a;
    const char* b;
    bool newer;
};

TEST(SemVer, ComparesDottedVersionsLeniently) {
    const Case cases[] = {
        {"1.10", "1.9", true},    {"1.9", "1.10", false},   {"1.2", "1.2.0", false},
        {"1.2.0", "1.2", false},  {"1.2.1", "1.2", true},   {"2.0.0-beta", "2.0.0", false},
        {"2.0.0", "2.0.0-beta", false}, {"v2", "1", false}, {"", "0", false},
        {"0.0.1", "", true},      {"1.-1", "1", false},     {"1", "1.-1", true},
        {"1..2", "1.2", false},   {".1.", "1", false},      {"1.+3", "1.2", true},
        {"1.+", "1.0", false},    {"2", "1.99999", true},
        {"12345678901234567890", "1", false},  // does not fit in 64 bits: counts as 0
        {"9223372036854775807", "9223372036854775806", true},
        {"-9223372036854775808", "-9223372036854775807", false},
        {"rc1.5", "0.4", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vorn::SemVer::newer(c.a, c.b), c.newer) << "'" << c.a << "' vs '" << c.b << "'";
    }
}

}  // namespace
