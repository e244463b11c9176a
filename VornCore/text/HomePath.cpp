/*
 * Swaps a leading home folder for "~" and back by comparing text alone, without asking the file
 * system.
 */
#include "VornCore/text/HomePath.h"

namespace vorn::HomePath {

std::string abbreviated(std::string_view path, std::string_view home) {
    while (home.size() > 1 && home.ends_with('/')) home.remove_suffix(1);
    if (home.empty() || home == "/" || !path.starts_with(home)) return std::string(path);
    const std::string_view rest = path.substr(home.size());
    if (!rest.empty() && rest.front() != '/') return std::string(path);
    return "~" + std::string(rest);
}

std::string expanded(std::string_view path, std::string_view home) {
    if (path == "~") return std::string(home);
    // Only the "~" is dropped: "~/a" with home "/home/al" gives "/home/al/a".
    if (path.rfind("~/", 0) == 0) return std::string(home) + std::string(path.substr(1));
    return std::string(path);
}

}  // namespace vorn::HomePath
