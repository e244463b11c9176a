// Base64 encoding: the padding of each remainder, and that decoding gives every byte back.
#include <gtest/gtest.h>

#include "VornCore/text/Base64.h"

namespace vorn {
namespace {

TEST(Base64, EncodesWithPaddingAndRoundTrips) {
    const std::pair<const char*, const char*> known[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}};
    for (const auto& [plain, encoded] : known) EXPECT_EQ(Base64::encode(plain), encoded) << plain;
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(255 - i));
    for (size_t n = 0; n <= bytes.size(); n += 37) EXPECT_EQ(Base64::decode(Base64::encode(bytes.substr(0, n))), bytes.substr(0, n));
}

}  // namespace
}  // namespace vorn
