#pragma once
// The dimmed next-prompt suggestion that the agent tool shows after its prompt marker, read from the
// styled runs of the prompt line (or from a recorded probe of them).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::GhostPrompt {

struct Run {
    std::string text;
    bool dim = false;
    bool operator==(const Run&) const = default;
};

inline constexpr std::string_view marker = "❯";

std::optional<std::string> suggestion(const std::vector<Run>& runs);
std::vector<Run> runsFromProbeJSON(std::string_view bytes);

}  // namespace vorn::GhostPrompt
