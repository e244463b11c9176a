#pragma once
// The application's front to the Sorlet keychain tool: finds the tool, asks whether names are armed
// for unattended reads (answers cached 5 s), and arms names on the user's behalf. Every run of the
// tool is bounded: a tool that hangs is killed with its process group and counts as a failure.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorn::SorletGate {

// The first executable of ~/.local/bin/sorlet, ~/bin/sorlet, /opt/homebrew/bin/sorlet,
// /usr/local/bin/sorlet; looked up afresh every time.
std::optional<std::string> path();

struct RunResult {
    int status = 0;
    std::string output;  // standard output, then standard error
};
inline constexpr double kStatusTimeout = 5;
inline constexpr double kArmTimeout = 120;  // arming waits for a person's touch
// 127 "sorlet not found"; 126 with the reason when it cannot start; 124 when it ran out of time.
RunResult run(const std::vector<std::string>& arguments, bool viaPTY, double timeoutSeconds);

// Any thread (the control socket asks off the main loop); runs the tool at most once per name list
// in 5 s, and waits for it.
bool armed(const std::vector<std::string>& names);
// Returns at once; `done(success, message)` comes later on the main loop.
void arm(const std::vector<std::string>& names, std::function<void(bool, std::string)> done);
// Tests: forget the cached answers.
void clearCache();

}  // namespace vorn::SorletGate
