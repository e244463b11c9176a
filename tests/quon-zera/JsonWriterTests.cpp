/*
 * Checks the JSON text that quon::write_json and quon::write_json_double produce, byte for byte.
 * Most checks pass a value through text_of, which expects the write to succeed and returns the
 * text for comparison. Doubles also go straight to write_json_double, and the finite ones are read
 * back to show that no precision was lost. The last test covers refusal, where write_json returns
 * false and the caller's string must stay as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "quon-zera/JsonWriter.h"

namespace {

using nlohmann::json;

// EXPECT_TRUE does not stop the test, so after a refused write the comparison in the caller runs
// too and shows what text was left.
std::string text_of(const json& value) {
    std::string out;
    EXPECT_TRUE(quon::write_json(value, out));
    return out;
}

TEST(JsonWriter, LaysOutDoublesAsShortestRoundTrip) {
    struct Case {
        double value;
        const char* text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Plain digits are expected up to 1e15 and down to 1e-5, and an exponent from 1e16 and from
    // 1e-6. The literal 9007199254740993.0 is 2^53 + 1, which a double cannot hold, so it is
    // already 9007199254740992 before the writer sees it.
    const Case cases[] = {
        {2.0, "2.0"},
        {-2.0, "-2.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {3.0, "3.0"},
        {0.1, "0.1"},
        {0.5, "0.5"},
        {123.456, "123.456"},
        {1e15, "1000000000000000.0"},
        {1234e11, "123400000000000.0"},
        {1e16, "1e16"},
        {1.5e16, "1.5e16"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {1e-5, "0.00001"},
        {1.234e-5, "0.00001234"},
        {1e-6, "1e-6"},
        {0.001234, "0.001234"},
        {1e300, "1e300"},
        {-1.7976931348623157e308, "-1.7976931348623157e308"},
        {5e-324, "5e-324"},
        {0.30000000000000004, "0.30000000000000004"},
        {9007199254740993.0, "9007199254740992.0"},
        {12.0, "12.0"},
        {std::nan(""), "null"},
        {inf, "null"},
        {-inf, "null"},
    };
    for (const auto& c : cases) {
        std::string out;
        quon::write_json_double(c.value, out);
        EXPECT_EQ(out, c.text) << c.value;
        // NaN and the infinities are written as null, which strtod cannot turn back into the
        // value. For -0.0 this check proves little, since -0.0 == 0.0; the text comparison covers
        // its sign.
        if (std::isfinite(c.value)) {
            EXPECT_EQ(std::strtod(out.c_str(), nullptr), c.value) << out;
        }
        EXPECT_EQ(text_of(json(c.value)), c.text);
    }
}

TEST(JsonWriter, EscapesStringsExactly) {
    struct Case {
        std::string value;
        const char* text;
    };
    // The control character case passes its length of 4 because its first byte is NUL, which would
    // otherwise end the string. Literals are split before "b" because b is a hex digit and would
    // be read as part of the \x escape.
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\x00\x01\x0b\x1f", 4), R"("\u0000\u0001\u000b\u001f")"},
        {"/\x7f", "\"/\x7f\""},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\""},
        {"a\xff\xfe" "b", "\"a\xef\xbf\xbd\xef\xbf\xbd" "b\""},  // one U+FFFD per ill-formed byte
        {"\xe2\x82", "\"\xef\xbf\xbd\""},                       // a truncated sequence is one subpart
    };
    for (const auto& c : cases) EXPECT_EQ(text_of(json(c.value)), c.text) << c.text;
}

TEST(JsonWriter, WritesCompactSortedObjectsAndKeepsIntegersApart) {
    json value = json::object();
    value["b"] = 1;
    value["a"] = "x";
    // The second number is the largest unsigned 64-bit value, which neither a signed integer nor a
    // double could carry exactly.
    value["ab"] = json::array({-3, 18446744073709551615ull, 2.5, true, false, nullptr});
    value["\xc3\xa9"] = json::object();
    value["B"] = 1.0;
    // Keys are ordered by their bytes: B (0x42), a (0x61), ab, b, then the two-byte key starting
    // with 0xc3. The integer 1 stays "1" while the double 1.0 becomes "1.0".
    EXPECT_EQ(text_of(value),
              "{\"B\":1.0,\"a\":\"x\",\"ab\":[-3,18446744073709551615,2.5,true,false,null],\"b\":1,"
              "\"\xc3\xa9\":{}}");
    EXPECT_EQ(text_of(json::array()), "[]");
    EXPECT_EQ(text_of(json(-9223372036854775807LL - 1)), "-9223372036854775808");
}

TEST(JsonWriter, RefusesWhatJsonCannotHoldAndLeavesOutputUntouched) {
    json deep = 1;
    // The scalar is wrapped kMaxJsonDepth times, so one more array around it is the first nesting
    // to be refused.
    for (std::size_t i = 0; i < quon::kMaxJsonDepth; ++i) deep = json::array({deep});
    std::string out = "kept";
    EXPECT_TRUE(quon::write_json(deep, out));  // exactly the deepest allowed nesting

    json too_deep = json::array({deep});
    out = "kept";
    EXPECT_FALSE(quon::write_json(too_deep, out));
    EXPECT_EQ(out, "kept");
    EXPECT_FALSE(quon::write_json(json::binary({1, 2}), out));
    EXPECT_EQ(out, "kept");
}

}  // namespace
