#pragma once
// Runs the messages provider: one run per request through "/bin/sh -c '<line> "$@"' vorn-messages
// verb…", so the configured line is shell text while the request's arguments reach it as single words,
// never split or expanded. Text goes only on standard input. Each request has a deadline that ends
// the provider's whole process group; its completion runs on the main loop exactly once with the exit
// status (127 when the shell could not be started, the signal's number when a signal ended it) and
// everything the provider printed.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

class MessagesRunner {
public:
    using Done = std::function<void(std::int32_t status, std::string output)>;

    explicit MessagesRunner(std::string provider) : provider(std::move(provider)) {}
    const std::string provider;

    // The shell's argument vector for a request.
    std::vector<std::string> argv(const std::vector<std::string>& args) const;
    // `stdinBytes` (none: the null device), a deadline in seconds, an output cap in bytes (0: none;
    // output past it fails the request rather than being cut).
    void call(const std::vector<std::string>& args, std::optional<std::string> stdinBytes, double timeout, Done done,
              size_t outputCap = 0) const;
    // Calls of every runner whose answer has not reached its callback yet: 0 once everything asked
    // has been taken.
    static size_t unanswered();
};

}  // namespace vorn
