#pragma once
// One control-socket request ({"cmd": VERB, "args": [WORD…]}) and its reply line
// ({"ok", "code", "data"} and a line feed): when the bytes read so far make a whole request, how
// they parse, and how a reply is written.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "VornCore/Result.h"

namespace vorn::ControlRequest {

inline constexpr size_t maxBytes = 65536;

enum class Framing {
    incomplete,  // a prefix of a JSON value: keep reading
    complete,    // one whole JSON value (trailing blanks allowed)
    invalid,     // nothing read later can make it a JSON value
};
// Judges the bytes read so far. A line feed after the value's start ends the request either way, so a
// client that sends a line gets an answer even when the line is not JSON.
Framing framing(std::string_view bytes);

struct Request {
    std::string cmd;
    std::vector<std::string> args;  // empty when missing or not an array of strings only
    bool operator==(const Request&) const = default;
};
// Refuses (with "bad request") anything but an object with a string "cmd".
Result<Request, std::string> parse(std::string_view bytes);

// The reply line with its line feed. Broken UTF-8 in the data is written as U+FFFD; whatever still
// cannot be written gives the fixed {"ok":false,"code":1,"data":"encode"}.
std::string reply(bool ok, int code, const nlohmann::json& data);
// The same with the data already written as compact JSON text ("" when it could not be written).
std::string replyWithData(bool ok, int code, std::string_view dataText);
// Compact JSON text of a value, broken UTF-8 as U+FFFD; "" when it still cannot be written.
std::string compact(const nlohmann::json& value);
inline constexpr std::string_view encodeFailure = "{\"ok\":false,\"code\":1,\"data\":\"encode\"}\n";

}  // namespace vorn::ControlRequest
