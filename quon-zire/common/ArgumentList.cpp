/*
 * Both functions edit the caller's list in place and take one match per call, so a repeated option
 * stays in the list.
 */
#include "quon-zire/common/ArgumentList.h"

#include <algorithm>

namespace quon {

std::optional<std::string> take_flag_value(std::vector<std::string>& args, std::string_view flag) {
    auto it = std::find(args.begin(), args.end(), flag);
    if (it == args.end() || it + 1 == args.end()) return std::nullopt;
    // Copied out first, since the erase destroys the original string.
    std::string value = *(it + 1);
    args.erase(it, it + 2);
    return value;
}

bool take_switch(std::vector<std::string>& args, std::string_view name) {
    auto it = std::find(args.begin(), args.end(), name);
    if (it == args.end()) return false;
    args.erase(it);
    return true;
}

}  // namespace quon
