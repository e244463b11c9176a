/*
 * A table of handlers by name, filled through addCommand and searched through command.
 */
#include "Platform/desk/DriverCommands.h"

#include <nlohmann/json.hpp>

namespace vorn {

// Registering a name a second time replaces its earlier command.
void DriverCommands::addCommand(const std::string& name, Command command) { commands_[name] = std::move(command); }

// The pointer leads into the map itself, so adding other names leaves it valid.
const DriverCommands::Command* DriverCommands::command(const std::string& name) const {
    auto found = commands_.find(name);
    return found == commands_.end() ? nullptr : &found->second;
}

}  // namespace vorn
