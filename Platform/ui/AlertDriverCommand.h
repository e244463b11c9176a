#pragma once
// The desk driver's "alert" command: what the alert waiting for its answer shows, and the user's
// part in it. Without more it lists the alert ({"alert": null} when none waits): its message,
// informative text, text fields (placeholder and text), check boxes (title and state) and buttons.
// {"field": N, "type": "…"} puts text into the N-th field (the first without "field"), as typed;
// {"press": "Save"} presses a button (which answers the alert) or a check box (which flips). Both
// may come in one request: the text goes in first.
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "VornCore/Result.h"

namespace vorn {

class DriverCommands;

namespace AlertDriverCommand {

Result<nlohmann::json, std::string> run(const nlohmann::json& request);
void install(DriverCommands& driver);

}  // namespace AlertDriverCommand
}  // namespace vorn
