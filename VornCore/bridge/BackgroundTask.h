#pragma once
// The rules of an agent's background shell tasks: the user's command inside the agent tool's shell
// wrapper, whether it is real work or only waits and listens, and its short label. Pure.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::BackgroundTask {

enum class Kind { work, listen };
std::string_view word(Kind kind);

// One background task of an agent: the child process, its kind and its label.
struct Task {
    int32_t pid = 0;
    Kind kind = Kind::work;
    std::string label;
    bool operator==(const Task&) const = default;
};
// One agent's tasks in process-table order.
struct Summary {
    std::vector<Task> work;
    std::vector<Task> listen;
    bool known = true;  // false only when the process table could not be read
    bool operator==(const Summary&) const = default;
};

// The command the wrapper evaluates, or none when the text is not the agent tool's wrapper.
std::optional<std::string> command(std::string_view wrapper);
// Listen when a listener pattern (watchers, tails, sleeps, servers) matches anywhere.
Kind classify(std::string_view command);
// At most `max` characters (the fleet-comms watch label is never shortened): the first non-empty
// line without leading assignments and directory changes, paths cut to their last component, and
// every word that looks like a credential masked.
std::string label(std::string_view command, size_t max);

}  // namespace vorn::BackgroundTask
