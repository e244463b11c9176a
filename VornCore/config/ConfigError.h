#pragma once
// The refusal of a configuration text: the 1-based line that holds the fault (0 when the fault is
// not tied to a line) and the message shown to the user unchanged.
#include <string>

namespace vorn {

struct ConfigError {
    int line = 0;
    std::string message;

    // "vorn.toml:12: expected key = value", or "vorn.toml: message" for line 0.
    std::string description() const;

    bool operator==(const ConfigError&) const = default;
};

}  // namespace vorn
