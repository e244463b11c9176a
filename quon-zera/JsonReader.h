#pragma once
// A JSON reader for text that comes from outside the holder (event lines above all). Unlike the
// holder's JSON value it keeps what a strict reader needs to see: the members of an object in
// document order with any duplicate keys, and integers apart from numbers with a fraction or exponent.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "quon-zera/Result.h"

namespace quon {

// One JSON value as it stood in the text.
struct JsonNode {
    enum class Type : std::uint8_t {
        null,
        boolean,
        integer,           // a whole number written with a minus sign ("-0" included)
        unsigned_integer,  // a whole number without a sign, up to 18446744073709551615
        floating,          // any other number: with a fraction or an exponent, or too large for 64 bits
        string,
        array,
        object,
    };
    struct Member;  // one key and its value

    Type type = Type::null;
    bool boolean = false;
    std::int64_t integer = 0;
    std::uint64_t unsigned_integer = 0;
    double floating = 0.0;
    std::string string;            // the decoded text of a string
    std::vector<JsonNode> items;   // the elements of an array
    std::vector<Member> members;   // the members of an object, in document order, duplicates kept

    // The value as the holder's JSON value; a key that occurs twice keeps its last value.
    nlohmann::json to_json() const;
};

struct JsonNode::Member {
    std::string key;
    JsonNode value;
};

// Reads one JSON text: exactly one value with nothing but JSON white space around it. Strings must
// be well-formed UTF-8. Arrays and objects may nest kMaxJsonDepth levels deep; deeper nesting is a
// read error, never a stack overflow. The error text says what is wrong and where.
Result<JsonNode, std::string> read_json(std::string_view text);

}  // namespace quon
