#pragma once
// Taking options out of a command line that may hold them anywhere.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quon {

// Finds the first argument exactly equal to `flag`. When an argument follows it, removes both and
// returns that argument (whatever it looks like). A flag in the last place, or none, leaves the list
// unchanged and gives nothing.
std::optional<std::string> take_flag_value(std::vector<std::string>& args, std::string_view flag);

// Removes the first argument exactly equal to `name`; true when there was one.
bool take_switch(std::vector<std::string>& args, std::string_view name);

}  // namespace quon
