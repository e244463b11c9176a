#pragma once
// What a fetched web page shows when no script of its own runs: its title, its text blocks (headings,
// paragraphs, list items, table rows; scripts, styles and the head left out, white space collapsed,
// character references decoded) and its links with their targets. Any bytes read to an answer; the
// page's size bounds the work, and the counts are capped so a huge page cannot flood the view.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::PageText {

struct Link {
    std::string text;
    std::string href;
    bool newWindow = false;  // target="_blank"
    bool operator==(const Link&) const = default;
};

struct Page {
    std::string title;
    std::vector<std::string> blocks;
    std::vector<Link> links;
};

inline constexpr std::size_t maxBlocks = 400;
inline constexpr std::size_t maxLinks = 400;

Page read(std::string_view html);

// The address a link leads to from a page at `base`: absolute ("scheme://…") as written, "//host…"
// with the page's scheme, "/path" on the page's origin, anything else beside the page's path; "#…"
// and "javascript:" links lead nowhere ("").
std::string resolve(const std::string& base, const std::string& href);

}  // namespace vorn::PageText
