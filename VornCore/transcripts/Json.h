#pragma once
// JSON values as the transcript readers see them, and field pickers that treat a missing key and a
// key of another kind alike: absent. Outside documents are read field by field and never fail whole.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vorn {

using Json = nlohmann::json;

namespace JsonPick {

// The member `key` of `object`, when `object` is an object that has it.
const Json* member(const Json& object, std::string_view key);
// The member when it is a JSON string.
const std::string* string(const Json& object, std::string_view key);
// The member when it is an object.
const Json* object(const Json& object, std::string_view key);
// The member when it is an array whose elements are all objects.
const Json* objectList(const Json& object, std::string_view key);
bool isObjectList(const Json& value);
std::optional<bool> boolean(const Json& object, std::string_view key);
// A number with an integral value (an integral double included) that fits a signed 64-bit integer.
std::optional<std::int64_t> integral(const Json& value);
std::optional<std::int64_t> integral(const Json& object, std::string_view key);
// Strict read of one JSON text: the top level must be an object; anything else gives nothing.
std::optional<Json> parseObject(std::string_view text);

}  // namespace JsonPick
}  // namespace vorn
