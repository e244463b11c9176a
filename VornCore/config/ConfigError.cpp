/*
 * Formats a refusal; any line below 1 drops the line number.
 */
#include "VornCore/config/ConfigError.h"

namespace vorn {

std::string ConfigError::description() const {
    if (line >= 1) return "vorn.toml:" + std::to_string(line) + ": " + message;
    return "vorn.toml: " + message;
}

}  // namespace vorn
