/*
 * Checks what `read_json` keeps that a plain JSON value would lose, namely how a number was
 * written and the order and repetition of members, and which texts it refuses.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "quon-zera/JsonReader.h"

namespace {

using quon::JsonNode;
using Type = JsonNode::Type;

TEST(JsonReader, KeepsNumberKindsApart) {
    struct Case {
        const char* text;
        Type type;
    };
    // The sign, fraction or exponent decides the kind, then the range: -9223372036854775808 is the
    // lowest signed 64-bit value, and one less becomes floating.
    const Case cases[] = {
        {"0", Type::unsigned_integer},   {"18446744073709551615", Type::unsigned_integer},
        {"-0", Type::integer},           {"-9223372036854775808", Type::integer},
        {"1.0", Type::floating},         {"1e2", Type::floating},
        {"18446744073709551616", Type::floating},  // beyond 64 bits
        {"-9223372036854775809", Type::floating},
    };
    for (const auto& c : cases) {
        const auto node = quon::read_json(c.text);
        ASSERT_TRUE(node) << c.text;
        EXPECT_EQ(node->type, c.type) << c.text;
    }
}

TEST(JsonReader, KeepsMembersInDocumentOrderWithDuplicates) {
    const auto node = quon::read_json(R"({"b":1,"a":{"x":[true,null]},"b":"two"})");
    ASSERT_TRUE(node);
    // Stops the test on a wrong count, since the indexing below needs three members.
    ASSERT_EQ(node->members.size(), 3u);
    EXPECT_EQ(node->members[0].key, "b");
    EXPECT_EQ(node->members[1].key, "a");
    EXPECT_EQ(node->members[2].key, "b");
    EXPECT_EQ(node->members[1].value.members[0].value.items.size(), 2u);
    // As the holder's JSON value, a repeated key keeps its last value.
    EXPECT_EQ(node->to_json(), nlohmann::json::parse(R"({"a":{"x":[true,null]},"b":"two"})"));
}

TEST(JsonReader, RefusesBadText) {
    // `1e400` is well-formed but too large for a double; `1 2` has text after a complete value.
    const char* cases[] = {"", " ", "{", "[1,]", "{\"a\":1,}", "01", "1 2", "nul", "\"\xff\"", "{\"a\" 1}",
                           "\"\x01\"", "[1e400]", "// c\n1", "NaN"};
    for (const char* text : cases) EXPECT_FALSE(quon::read_json(text)) << text;
    // The last two escapes are a surrogate pair, forming one character.
    EXPECT_TRUE(quon::read_json(" \t\r\n[ 1 , {\"a\" : \"\\u00e9\\ud83d\\ude00\"} ]\n "));
}

}  // namespace
