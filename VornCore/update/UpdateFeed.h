#pragma once
// The update feed "version.json": the offered version, the archive's address, its SHA-256 and the
// publication date. Read with the keys exactly as named; other keys are ignored.
#include <optional>
#include <string>

namespace vorn::UpdateFeed {

struct Feed {
    std::string version;
    std::string url;
    std::optional<std::string> sha256;
    std::optional<std::string> published;
    bool operator==(const Feed&) const = default;
};

// None unless the body is a JSON object with text `version` and `url`; a missing, null or non-text
// `sha256` or `published` is absent.
std::optional<Feed> decode(const std::string& body);

}  // namespace vorn::UpdateFeed
