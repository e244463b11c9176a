/*
 * Pins the exact bytes of a frame: one kind byte, a four-byte payload length, then the payload.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "quon-zera/HolderFrame.h"
#include "support/FrameBytes.h"

namespace {

using quon::test::Bytes;
using quon::test::frame;

TEST(HolderFrame, EncodesJsonFrameByteExact) {
    nlohmann::json value = nlohmann::json::object();
    value["b"] = 1;
    value["a"] = "x";
    // The length 0x0F is the 15 bytes of `{"a":"x","b":1}`; the keys come out sorted, not in
    // insertion order.
    const Bytes expected = {'j', 0x00, 0x00, 0x00, 0x0F, '{', '"', 'a', '"', ':', '"', 'x', '"',
                            ',', '"', 'b', '"', ':', '1', '}'};
    EXPECT_EQ(quon::encode_json_frame(value), expected);
}

TEST(HolderFrame, EncodesNonFiniteAsNullAndUnwritableAsEmptyObject) {
    EXPECT_EQ(quon::encode_json_frame({{"x", std::nan("")}}), frame('j', R"({"x":null})"));
    // A binary value has no JSON text, so `{}` is sent in its place.
    EXPECT_EQ(quon::encode_json_frame(nlohmann::json::binary({1})), frame('j', "{}"));
    EXPECT_EQ(quon::encode_json_frame("s"), frame('j', R"("s")"));
}

TEST(HolderFrame, HeaderIsBigEndian) {
    const auto header = quon::encode_frame_header('o', 0x01020304);
    EXPECT_EQ(Bytes(header.begin(), header.end()), (Bytes{'o', 1, 2, 3, 4}));
}

}  // namespace
