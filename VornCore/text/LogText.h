#pragma once
// A message as one line of a log: every character that could end the line or steer a terminal that
// shows it (C0 controls but the tab, DEL, C1 controls, the Unicode line and paragraph separators) is
// written as an escape ("\n", "\r", "\x1b", "\u2028"), so that a window title or an agent's text
// cannot forge a line of its own. Everything else, invalid bytes included, is kept as it is.
#include <string>
#include <string_view>

namespace vorn::LogText {

std::string oneLine(std::string_view message);

}  // namespace vorn::LogText
