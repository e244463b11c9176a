#pragma once
// Stopping the program with a message for people.
#include <string_view>

namespace quon {

// Writes "quon-hold: ", the message and a line feed to standard error and exits with `code`.
[[noreturn]] void die(std::string_view message, int code);

}  // namespace quon
