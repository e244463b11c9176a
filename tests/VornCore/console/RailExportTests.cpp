/*
 * Pins the JSON that describes the rail's rows and cog, character for character, so key order and
 * escaping are part of the contract.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "VornCore/console/RailExport.h"

namespace vorn {
namespace {

TEST(RailExportJson, RowsInOrderWithSortedKeysTruncatedNumbersAndEscapedSlashes) {
    // Numbers are cut towards zero: 12.9 gives 12, -20.7 gives -20, and -0.5 gives 0 without a
    // sign. The id 4294967295 is the largest 32-bit value and must not turn into -1.
    std::vector<RailExport::Row> rows{
        {Rect{12.9, -0.5, 146, 46}, 7, "Safari", std::string("com.apple.Safari"), false, false, true},
        {Rect{-20.7, 195, 146.99, 46}, 4294967295u, "a/b \"c\"", std::nullopt, true, true, false},
    };
    std::string text = RailExport::json(rows, Rect{1476, 30, 36, 26});
    EXPECT_EQ(text,
              "{\"cog\":{\"h\":26,\"w\":36,\"x\":1476,\"y\":30},\"rows\":["
              "{\"bundle\":\"com.apple.Safari\",\"exempt\":false,\"floating\":false,\"focused\":true,\"h\":46,\"id\":7,"
              "\"name\":\"Safari\",\"w\":146,\"x\":12,\"y\":0},"
              "{\"bundle\":\"\",\"exempt\":true,\"floating\":true,\"focused\":false,\"h\":46,\"id\":4294967295,"
              "\"name\":\"a\\/b \\\"c\\\"\",\"w\":146,\"x\":-20,\"y\":195}]}");
}

TEST(RailExportJson, EmptyRowsAndUnusableNumbers) {
    EXPECT_EQ(RailExport::json({}, Rect{}), "{\"cog\":{\"h\":0,\"w\":0,\"x\":0,\"y\":0},\"rows\":[]}");
    // Converting NaN or 1e300 to an integer is undefined in C++, so such values have to be caught
    // first and written as 0.
    std::vector<RailExport::Row> rows{{Rect{std::nan(""), 1e300, 1, 1}, 1, "bad \xff utf8", std::nullopt}};
    std::string text = RailExport::json(rows, Rect{});
    EXPECT_NE(text.find("\"x\":0,\"y\":0"), std::string::npos);
    EXPECT_NE(text.find("bad \xEF\xBF\xBD utf8"), std::string::npos) << "invalid UTF-8 is replaced, not fatal";
}

}  // namespace
}  // namespace vorn
