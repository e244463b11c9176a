/*
 * Reads the process environment into copied strings, one variable by name or the whole block as a
 * map sorted by name.
 */
#include "Platform/system/Environment.h"

#include <cstdlib>
#include <cstring>

#include <unistd.h>  // environ

namespace vorn::Environment {

std::optional<std::string> value(const std::string& name) {
    const char* found = std::getenv(name.c_str());
    if (!found || !*found) return std::nullopt;
    return std::string(found);
}

std::map<std::string, std::string> all() {
    std::map<std::string, std::string> out;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        // Splits at the first '=', so "A=b=c" gives A and "b=c"; an entry with an empty name is
        // skipped.
        if (!eq || eq == *e) continue;
        out.emplace(std::string(*e, size_t(eq - *e)), std::string(eq + 1));
    }
    return out;
}

}  // namespace vorn::Environment
