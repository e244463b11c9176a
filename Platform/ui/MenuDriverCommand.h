#pragma once
// The desk driver's "menu" command: opens the menu being tracked, or else the menu of a status item,
// and chooses an item by its title path ({"path": ["Layout", "Columns"]}) or by tag ({"tag": 12}).
// Without a path or tag it answers the titles of that menu's items, so a person can see what is there.
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "VornCore/Result.h"

namespace vorn {

class DriverCommands;

namespace MenuDriverCommand {

Result<nlohmann::json, std::string> run(const nlohmann::json& request);
void install(DriverCommands& driver);

}  // namespace MenuDriverCommand
}  // namespace vorn
