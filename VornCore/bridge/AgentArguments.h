#pragma once
// How the control socket's `agent` command reads its words: the caller's ancestry ("--anchors="),
// the declaration options (--key=value, or --key and the next word whatever it is), the positional
// words that pick the verb, and the usage text every unreadable request answers. Pure.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::AgentArguments {

inline constexpr std::string_view usage =
    "usage: vorn agent state [ready|handoff|next|blocked|done] [--summary S] [--next N] [--by B] "
    "[--evidence E] [--looked L] \u00B7 vorn agent states \u00B7 vorn agent pipeline [PID]";
inline constexpr std::string_view noSession =
    "no Claude session in this command's ancestry \u2014 run it from inside the agent's session";

enum class Verb { usage, state, states, pipeline };

struct Read {
    std::vector<int32_t> anchors;
    std::map<std::string, std::string> options;  // a repeated option keeps its last value
    std::vector<std::string> positional;

    Verb verb() const;
    // The option's value as received (untrimmed), none when it was not given.
    std::optional<std::string> option(const std::string& key) const;
    // `pipeline PID`: the pid when the second word is a decimal number.
    std::optional<int64_t> pipelinePid() const;
};

Read read(const std::vector<std::string>& words);

}  // namespace vorn::AgentArguments
