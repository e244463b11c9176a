#pragma once
// The desk driver's "drop" command: a drag from another program released over this application's
// windows. {"cmd": "drop", "at": [x, y], "files": ["/abs/path", …], "png": "/path.png",
// "tiff": "/path.tiff", "text": "…", "modifiers": ["option"]} puts what is named on a drag pasteboard
// (file URLs, the bytes of the PNG or TIFF file, plain text) and drops it at the desk point, on the
// window there when it is this application's. Answers {"window", "accepted", "operation", "performed"}.
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "VornCore/Result.h"

namespace vorn {

class DeskDriver;

namespace DropDriverCommand {

Result<nlohmann::json, std::string> run(const nlohmann::json& request);
void install(DeskDriver& driver);

}  // namespace DropDriverCommand
}  // namespace vorn
