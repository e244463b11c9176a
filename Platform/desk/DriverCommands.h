#pragma once
// The commands other parts of the platform add to the desk driver (the application kit's menus,
// alerts and texts, the web views, the X11 desk's own): the driver's socket lives with the simulated
// desk, and these parts, which sit below it, register their commands through this table alone.
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "VornCore/Result.h"

namespace vorn {

class DriverCommands {
public:
    // A command gets the whole request and answers the fields of a successful reply, or the reason
    // of a refusal.
    using Command = std::function<Result<nlohmann::json, std::string>(const nlohmann::json& request)>;
    void addCommand(const std::string& name, Command command);

protected:
    DriverCommands() = default;
    ~DriverCommands() = default;
    // The command registered under `name`, or null.
    const Command* command(const std::string& name) const;

private:
    std::map<std::string, Command> commands_;
};

}  // namespace vorn
