#include "Platform/system/Environment.h"

#include <cstdlib>

namespace vorn::Environment {

std::optional<std::string> value(const std::string& name) {
    const char* found = std::getenv(name.c_str());
    if (!found || !*found) return std::nullopt;
    return std::string(found);
}

}  // namespace vorn::Environment
