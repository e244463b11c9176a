#pragma once
// The applications whose windows the desk never tiles, whatever the configuration says: the system's
// password and authorisation sheets.
#include <set>
#include <string>

namespace vorn {

// Their bundle identifiers.
const std::set<std::string>& builtinExempt();

}  // namespace vorn
