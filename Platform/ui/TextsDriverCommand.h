#pragma once
// The desk driver's "texts" command: what the application's own windows read, as Accessibility
// reads a window's static texts and fields: for each visible window (or the one given by
// {"window": number}) its number, title and texts: the values of its text fields (an empty field's
// placeholder, marked "placeholder": true), then the strings of its text layers, each in the order of the tree, hidden ones left out, each with its
// frame on the desk ([x, y, width, height], origin top left of the primary display) to click on. The
// text of the view that takes the keys typed now (the key window's first responder) is marked
// "focused": true, as Accessibility marks the focused element.
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "VornCore/Result.h"

namespace vorn {

class DriverCommands;
class View;

namespace TextsDriverCommand {

Result<nlohmann::json, std::string> run(const nlohmann::json& request);
// Teaches the command the text of a kind of view that draws its own (a label of the application's):
// the reader answers the text a view shows, or none for views it does not know.
using Reader = std::function<std::optional<std::string>(const View&)>;
void addReader(Reader reader);
void install(DriverCommands& driver);

}  // namespace TextsDriverCommand
}  // namespace vorn
