#pragma once
// The desk driver's input commands, which any window system serves: "mouse", "click", "drag" and
// "scroll" post pointer events, "key" and "flags" key events (with "modifiers" by name). Each answers
// the fields of a successful reply or the reason of a refusal.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "VornCore/Result.h"

namespace vorn {

class WindowSystem;

namespace DeskInputCommands {

Result<nlohmann::json, std::string> pointer(WindowSystem& system, const std::string& cmd, const nlohmann::json& req);
Result<nlohmann::json, std::string> key(WindowSystem& system, const std::string& cmd, const nlohmann::json& req);
// A "modifiers" list as event flags.
Result<uint64_t, std::string> flags(const nlohmann::json& req);

}  // namespace DeskInputCommands
}  // namespace vorn
