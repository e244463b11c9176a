/*
 * Dumps the value as compact JSON, then copies that text byte by byte, putting a backslash before
 * each slash.
 */
#include "VornCore/text/SlashEscapedJson.h"

#include <nlohmann/json.hpp>

namespace vorn {

std::string slashEscapedJson(const nlohmann::json& value) {
    std::string compact = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out;
    out.reserve(compact.size() + 16);
    for (char c : compact) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace vorn
