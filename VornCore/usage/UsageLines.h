#pragma once
// The usage readers' pass over a file of JSON lines: only lines holding a marker text are parsed,
// and only those that are JSON objects reach the reader (lines cut short or of other kinds do not).
#include <functional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vorn::UsageLines {

void eachObject(std::string_view text, std::string_view marker, const std::function<void(const nlohmann::json&)>& object);
// A member's number, 0 when it is missing or not a number.
double number(const nlohmann::json& object, const char* key);

}  // namespace vorn::UsageLines
