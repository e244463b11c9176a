/*
 * Turns the feed's JSON text into a Feed, giving none when a required field is unusable and
 * leaving optional ones empty.
 */
#include "VornCore/update/UpdateFeed.h"

#include <nlohmann/json.hpp>

namespace vorn::UpdateFeed {

std::optional<Feed> decode(const std::string& body) {
    auto doc = nlohmann::json::parse(body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    // A wrong type counts as absent, so a numeric `version` rejects the feed while a numeric
    // `sha256` only empties that field.
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = doc.find(key);
        if (it == doc.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    auto version = text("version"), url = text("url");
    if (!version || !url) return std::nullopt;
    return Feed{*version, *url, text("sha256"), text("published")};
}

}  // namespace vorn::UpdateFeed
