#pragma once
// What the viewer page lays out for a document: a list of blocks (headings, paragraphs, list items,
// quotes, code, rules, tables, pictures, notes) made of styled spans, with the document's links
// numbered in reading order. Markdown is read with cmark-gfm (tables, strikethrough, autolinks);
// diffs, JSON, CSV/TSV and code are read here. Any text reads to some blocks; counts are capped so
// a huge document cannot flood the page.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::PageBlocks {

enum class Tone { plain, dim, accent, primary, added, removed, key, string, number, note };

struct Span {
    std::string text;
    bool bold = false, italic = false, code = false;
    Tone tone = Tone::plain;
    int link = -1;  // index into Document::links
    bool strike = false;  // markdown's ~~struck~~ text

    Span() = default;
    Span(std::string t, bool b = false, bool i = false, bool c = false, Tone tn = Tone::plain, int l = -1)
        : text(std::move(t)), bold(b), italic(i), code(c), tone(tn), link(l) {}
    bool operator==(const Span&) const = default;
};

struct Block {
    enum class Kind { heading, paragraph, item, quote, code, rule, table, image, note };
    // A table column's alignment as the source asks for it (markdown's ":--", ":-:", "--:").
    enum class Align { none, left, center, right };
    Kind kind = Kind::paragraph;
    int level = 0;     // heading level; list depth for items and quotes
    std::string marker;  // a list item's bullet or number
    std::vector<Span> spans;
    std::vector<std::vector<std::string>> rows;  // tables: the head row first
    // Markdown tables: each cell's styled spans, row by row as in `rows` (CSV/TSV tables have none),
    // and each column's alignment.
    std::vector<std::vector<std::vector<Span>>> cellSpans;
    std::vector<Align> align;
    std::string source;  // pictures: the address relative to the document's folder
    std::string anchor;  // headings: the slug a fragment names
    std::optional<std::string> lang;  // code blocks

    Block() = default;
    explicit Block(Kind k) : kind(k) {}
    bool operator==(const Block&) const = default;
    // The block's text without styles.
    std::string text() const;
};

struct Document {
    std::vector<Block> blocks;
    std::vector<std::string> links;  // link targets as written
};

inline constexpr size_t maxBlocks = 20000;

Document markdown(std::string_view text);
Document diff(std::string_view text);
// Pretty-printed JSON; JSON lines (one value per line) when the whole is not one value; the text
// with a note when neither reads.
Document json(std::string_view text);
Document table(std::string_view text, char separator);
// Monospaced lines with numbers, the language named on top.
Document code(std::string_view text, const std::optional<std::string>& lang);
// A picture of the document's folder (the page loads it through vorn://doc/).
Document picture(std::string_view name);

// The fields of one CSV/TSV line set: quoted fields may hold separators, doubled quotes and line ends.
std::vector<std::vector<std::string>> records(std::string_view text, char separator);
// "Intro Part 2!" → "intro-part-2": lower-case letters and digits, other runs become one "-".
std::string slug(std::string_view heading);

}  // namespace vorn::PageBlocks
