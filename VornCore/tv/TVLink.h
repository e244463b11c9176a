#pragma once
// Video links: a pasted YouTube link, text holding one, or (when allowed) a bare video id, into what
// the video tile plays. Pure; text it cannot use gives no target.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::TVLink {

struct Target {
    std::optional<std::string> video;
    std::optional<std::string> list;
    int64_t start = 0;
    bool operator==(const Target&) const = default;

    // The watch (or playlist) page on the main web host; none without video and list.
    std::optional<std::string> watchURL() const;
    // The video id, else "PLAYLIST " and the list's first ten characters, else "?".
    std::string label() const;
};

// 11 characters of the id alphabet (letters, digits, "_" and "-").
bool isID(std::string_view text);
// 12 to 64 characters of the same alphabet.
bool isList(std::string_view text);
// "90", "90s", "1m30s", "1H2M3S" to seconds; 0 for anything else.
int64_t seconds(std::string_view text);
std::optional<Target> parse(std::string_view text, bool bareID);

}  // namespace vorn::TVLink
