#pragma once
// Desk description files: JSON that describes a desk (grants and capabilities, menu bar and Dock,
// displays, applications with their scripted behaviour and windows, the frontmost application,
// the pointer, hot keys held by others or failing). The program loads one at start; the embedded
// default desk is used when none is given.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Platform/desk/DeskModel.h"
#include "VornCore/Result.h"

namespace vorn {

class Desk;

struct DeskSummary {
    size_t displays = 0;
    size_t applications = 0;
    size_t windows = 0;
};

namespace DeskFile {

// Applies the description to an empty desk. Windows are opened in the order listed, so the last
// one listed ends in front. A refusal names the field at fault; nothing is applied then.
Result<DeskSummary, std::string> load(Desk& desk, const std::string& json);
Result<DeskSummary, std::string> loadFile(Desk& desk, const std::string& path);

// One window, application (without its windows) or display of a description; `where` names it in a
// refusal ("<where>.frame must be ...").
Result<DeskWindow, std::string> windowFromJson(const nlohmann::json& object, const std::string& where);
Result<DeskApplication, std::string> applicationFromJson(const nlohmann::json& object, const std::string& where);
// The scripted frame behaviour given in `object`, over `base` (keys absent from `object` keep base's values).
Result<WindowScript, std::string> scriptFromJson(const nlohmann::json& object, WindowScript base, const std::string& where);
Result<DeskDisplay, std::string> displayFromJson(const nlohmann::json& object, const std::string& where);

// The desk as it is now, as a description that `load` reads back: displays, the running
// applications with their ordinary windows (each with its number, so a desk loaded from it keeps
// the window numbers, as applications that kept running would), the frontmost application, the
// menu bar, the Dock and the pointer. This application's own windows and the system's chrome are
// left out.
nlohmann::json describe(const Desk& desk);
// Writes `describe` to a file, atomically.
Result<void, std::string> saveFile(const Desk& desk, const std::string& path);

// The embedded default desk: one built-in display and a few ordinary applications.
const std::string& defaultDescription();

}  // namespace DeskFile
}  // namespace vorn
