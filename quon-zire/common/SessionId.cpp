/*
 * Checks the length and then each character against explicit ranges, which, unlike isxdigit, do
 * not depend on the locale.
 */
#include "quon-zire/common/SessionId.h"

#include <algorithm>

namespace quon {

bool is_session_id(std::string_view id) {
    auto hex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    return !id.empty() && id.size() <= kMaxSessionIdLength && std::all_of(id.begin(), id.end(), hex);
}

}  // namespace quon
