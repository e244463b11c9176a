#pragma once
// The keychain-tool gate's words: the tool's command lines, the cache key of a set of names, and the
// message an arming reports.
#include <string>
#include <string_view>
#include <vector>

namespace vorn::SorletGateRules {

std::vector<std::string> statusArguments(const std::vector<std::string>& names);
std::vector<std::string> armArguments(const std::vector<std::string>& names);
// The names joined with "," in the order given.
std::string cacheKey(const std::vector<std::string>& names);
// "armed a, b", or "not armed: a, b" with " — " and the first 200 characters of the arming's trimmed
// output when it said anything.
std::string armMessage(const std::vector<std::string>& names, const std::vector<std::string>& notArmed,
                       std::string_view armOutput);
// What one run of the tool said: its standard output, then its error output, then `note` (what the
// gate adds, such as a time-out), each piece starting on a line of its own, so that a line the tool
// left without its line end is not run into the next.
std::string runOutput(std::string_view standardOutput, std::string_view standardError, std::string_view note);
// The tool asked for a terminal it did not have.
bool wantsTerminal(int status, std::string_view output);

}  // namespace vorn::SorletGateRules
