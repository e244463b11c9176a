#pragma once
// Changing a terminal agent's permission mode by hand: how many Shift+Tab presses, when each goes
// (seconds after the start), when the screen is read again, and what the tile then says.
#include <optional>
#include <string>
#include <vector>

namespace vorn::ModePlan {

struct Plan {
    enum class Kind { already, press, unreadable };
    Kind kind = Kind::unreadable;
    std::string flash;
    int presses = 0;
    std::vector<double> pressAt;  // seconds after the start
    double checkAt = 0;
    bool operator==(const Plan&) const = default;
};

// `read` is the mode read off the screen (none when no footer was found).
Plan plan(const std::optional<std::string>& read, const std::string& target);
// The flash after the check: the target reached, another mode shown, or nothing readable.
std::string checkFlash(const std::optional<std::string>& now, const std::string& target);
// The log line of the check.
std::string checkLog(const std::string& first, const std::string& target, int presses,
                     const std::optional<std::string>& now);
// The warning when no footer was found: the last four non-empty lines joined by " ⏎ ".
std::string unreadableLog(const std::string& target, const std::optional<std::string>& screen);

}  // namespace vorn::ModePlan
