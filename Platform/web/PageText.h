#pragma once
// What a fetched web page shows when no script of its own runs: its title, its text blocks (headings,
// paragraphs, list items, table rows, preformatted text; scripts, styles and the head left out, white
// space collapsed but in preformatted text, which keeps its lines and indentation, character
// references decoded) with the links inside them, and its links with their targets. Any bytes read
// to an answer; the page's size bounds the work, and the counts are capped so a huge page cannot
// flood the view.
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

// A piece of a block's text; `link` is the index of the link it is the text of, or -1; `cell` the
// table cell of a row it stands in (a row's text joins its cells with " | ").
struct Run {
    std::string text;
    int link = -1;
    int cell = 0;
    bool operator==(const Run&) const = default;
};

// A block as the page lays it out: what kind of element began it, and its text in runs, so links
// stay where they stand in the sentence.
struct Part {
    enum class Kind { paragraph, heading, item, row, quote, preformatted };
    Kind kind = Kind::paragraph;
    int level = 0;  // headings: 1 to 6
    std::vector<Run> runs;
    bool operator==(const Part&) const = default;
};

struct Page {
    std::string title;
    std::vector<std::string> blocks;  // each part's text, runs joined
    std::vector<Part> parts;          // the same blocks, with their kinds and runs
    std::vector<Link> links;
    // What the page loads besides itself, in order, as written: pictures, scripts, style sheets and
    // frames ("src" of img, script and iframe; "href" of a stylesheet link).
    std::vector<std::string> resources;
};

inline constexpr std::size_t maxBlocks = 400;
inline constexpr std::size_t maxLinks = 400;
inline constexpr std::size_t maxResources = 64;

Page read(std::string_view html);

// The address a link leads to from a page at `base`: absolute ("scheme://…") as written, "//host…"
// with the page's scheme, "/path" on the page's origin, anything else beside the page's path; "#…"
// and "javascript:" links lead nowhere ("").
std::string resolve(const std::string& base, const std::string& href);

}  // namespace vorn::PageText
