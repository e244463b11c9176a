#pragma once
// The compact JSON text that outside readers of the desk's export files expect: sorted keys, no
// spaces, invalid UTF-8 replaced by U+FFFD rather than failing the file, and every "/" written as
// "\/" (the serialiser those readers were written against escapes it; outside strings JSON has no "/").
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vorn {

std::string slashEscapedJson(const nlohmann::json& value);

}  // namespace vorn
