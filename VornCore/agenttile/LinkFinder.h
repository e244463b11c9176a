#pragma once
// Web links and file paths in agent text: their ranges (UTF-16 code units, as the transcript view's
// text ranges count), the URL a path opens, the distinct links of a transcript newest first, and a
// link shortened for a chip or menu.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VornCore/text/IcuRegex.h"
#include "VornCore/text/Url.h"
#include "VornCore/transcripts/IsoDate.h"

namespace vorn::LinkFinder {

using Range = IcuRegex::Range;

struct Link {
    Range range;
    Url url;
    bool operator==(const Link&) const = default;
};

struct Path {
    Range range;
    std::string path;
    bool operator==(const Path&) const = default;
};

struct Harvested {
    Url url;
    std::string context;  // the link's line, trimmed, at most 90 characters
    std::optional<Date> at;
    bool operator==(const Harvested&) const = default;
};

inline constexpr std::string_view schemes[]{"http", "https", "mailto"};
inline constexpr std::string_view relativeScheme = "vornrel";

std::vector<Link> links(std::string_view text);
std::vector<Link> links(std::u16string_view text);
std::vector<Path> paths(std::string_view text);
std::vector<Path> paths(std::u16string_view text);
// `home` expands a leading "~".
std::optional<Url> pathURL(std::string_view path, std::string_view home);
std::optional<Url> resolve(const Url& url, const std::optional<std::string>& cwd);
std::vector<Harvested> harvest(const std::vector<std::pair<std::string, std::optional<Date>>>& texts);
std::string shortText(const Url& url, std::size_t max);

}  // namespace vorn::LinkFinder
