/*
 * Walks the text line by line and skips lines without the marker before the costlier JSON parse.
 * Objects reach the callback in file order and live only for that call.
 */
#include "VornCore/usage/UsageLines.h"

#include <nlohmann/json.hpp>

namespace vorn::UsageLines {

void eachObject(std::string_view text, std::string_view marker, const std::function<void(const nlohmann::json&)>& object) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // After a last line without a newline this passes the size and ends the loop.
        start = end + 1;
        if (line.empty() || line.find(marker) == std::string_view::npos) continue;
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_discarded() && j.is_object()) object(j);
    }
}

double number(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
}

}  // namespace vorn::UsageLines
