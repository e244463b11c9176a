#pragma once
// The process environment, read through Platform like every other thing the OS holds.
#include <map>
#include <optional>
#include <string>

namespace vorn::Environment {

// The variable's value when it is set and not empty.
std::optional<std::string> value(const std::string& name);
// Every variable of this process, by name.
std::map<std::string, std::string> all();

}  // namespace vorn::Environment
