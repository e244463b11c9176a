#pragma once
// The client side of the program: the verb table, the usage and version texts.
#include <string>
#include <string_view>
#include <vector>

namespace quon {

// The ten-line usage text, each line ending in a line feed.
std::string_view usage_text();

// "quon-hold <version>" and a line feed.
std::string version_line();

// Runs the verb named by the first argument with the remaining ones; answers the help and version
// switches, no arguments (usage, exit 1) and an unknown verb (exit 1). Never returns. Holder mode
// (a first argument beginning with "-" other than the switches) is chosen before this is called.
[[noreturn]] void dispatch_verb(std::vector<std::string> args);

}  // namespace quon
