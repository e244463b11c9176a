/*
 * Turns a page's HTML into plain blocks of text with their runs, links, title and resource
 * addresses, and turns an href into an absolute address. The reader makes one pass from left to
 * right without building a tree: raw text gathers in runs, and a block tag or the end of input
 * flushes them into a finished block. Character references, broken UTF-8 and white space are dealt
 * with at that flush, not while scanning, so a blank that falls between two runs is still seen as
 * one. Malformed markup raises no error; an unclosed construct extends to the end of the input.
 */
#include "Platform/web/PageText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>


namespace vorn::PageText {

namespace {

char lowerASCII(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string lowerASCII(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return lowerASCII(c); });
    return out;
}

// The hyphen and colon keep names such as "my-item" or "svg:a" whole; without them the first would
// be read as an element "my" with attributes "-item".
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == ':'; }

// Tests single bytes, which works on UTF-8 because bytes of longer characters are 0x80 or above
// and never match. The no-break space takes two bytes, so Collapser looks for it separately.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

void appendUTF8(std::string& out, uint32_t cp) {
    // Zero, surrogates and values past the last code point cannot be written as text here, so they
    // become U+FFFD. For the rest the value picks the length: 0xA9 gives C2 A9, and 0x2014 gives
    // E2 80 94.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The bytes as valid UTF-8: every byte that starts no well-formed sequence becomes U+FFFD.
std::string sanitized(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        // The lead byte's high bits give the sequence's length; 0 marks a byte that cannot lead,
        // such as a stray continuation byte.
        size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // A sequence cut off by the end of the input fails here, before the loop below would read
        // past it.
        bool ok = length > 0 && i + length <= bytes.size();
        uint32_t cp = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; ok && k < length; ++k) {
            unsigned char d = static_cast<unsigned char>(bytes[i + k]);
            if ((d & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not well formed either.
        static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        // `least` is indexed by length and holds the smallest value that needs that many bytes. C0
        // 80 decodes to 0, below 0x80, so it is refused and each of its two bytes becomes U+FFFD.
        if (ok && (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (ok) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            // Moves on by one byte, not by the expected length, so that good characters after a
            // broken lead byte survive: E2 41 42 gives U+FFFD, then "AB".
            ++i;
        }
    }
    return out;
}

// Character references decoded (the named ones pages use most, and numeric ones); anything else
// stays as written.
std::string decode(std::string_view text) {
    static const std::pair<std::string_view, uint32_t> named[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}, {"copy", 0xA9},
        {"mdash", 0x2014}, {"ndash", 0x2013}, {"hellip", 0x2026}, {"middot", 0xB7}, {"rsquo", 0x2019}, {"lsquo", 0x2018},
        {"rdquo", 0x201D}, {"ldquo", 0x201C}};
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        size_t semi = text.find(';', i + 1);
        // At most nine characters may stand between '&' and ';', enough for "#x10FFFF". Otherwise
        // the '&' is plain text and the scan goes on right after it, so a later reference is still
        // found.
        if (semi == std::string_view::npos || semi - i > 10) {
            out += text[i++];
            continue;
        }
        std::string_view name = text.substr(i + 1, semi - i - 1);
        bool done = false;
        if (name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x' || name[1] == 'X';
            std::string_view digits = name.substr(hex ? 2 : 1);
            uint32_t cp = 0;
            bool ok = !digits.empty();
            for (char c : digits) {
                int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                        : hex && std::isxdigit(static_cast<unsigned char>(c)) ? lowerASCII(c) - 'a' + 10
                                                                               : -1;
                if (v < 0) ok = false;
                if (!ok) break;
                // The value sticks at 0x110000, one past the last code point, which appendUTF8
                // then writes as U+FFFD. "&#9999999;" therefore yields one replacement character
                // rather than staying as written.
                cp = std::min<uint32_t>(cp * (hex ? 16 : 10) + uint32_t(v), 0x110000);
            }
            if (ok) {
                appendUTF8(out, cp);
                done = true;
            }
        } else {
            for (const auto& [entity, cp] : named)
                if (name == entity) {
                    appendUTF8(out, cp);
                    done = true;
                    break;
                }
        }
        if (done) {
            // Skips the whole reference, so its result is not decoded again: "&amp;lt;" becomes
            // "&lt;" and not "<".
            i = semi + 1;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Collapses white space across the pieces of one text: runs of it (no-break spaces too) become one
// blank, none at either end.
class Collapser {
public:
    // The piece's decoded, valid UTF-8 text with its white space collapsed.
    std::string add(std::string_view raw) {
        // Decoding comes first so that a blank written as a reference, "&nbsp;" or "&#10;",
        // collapses like a literal one.
        const std::string text = sanitized(decode(raw));
        std::string out;
        for (size_t i = 0; i < text.size();) {
            if (isSpace(text[i])) {
                blank_ = true;
                ++i;
                continue;
            }
            if (text.compare(i, 2, "\xC2\xA0") == 0) {
                blank_ = true;
                i += 2;
                continue;
            }
            // A blank is written only once a visible character follows, and none before the first
            // one. One at the end of a piece is thus held in blank_ for the next call: "Read "
            // then "the" returns "Read" and " the". A trailing blank with nothing after it is
            // never written.
            if (blank_ && started_) out += ' ';
            blank_ = false;
            started_ = true;
            out += text[i++];
        }
        return out;
    }

private:
    bool blank_ = false;
    bool started_ = false;
};

std::string collapse(std::string_view raw) { return Collapser().add(raw); }

// A preformatted piece as written: character references decoded, valid UTF-8, every line end
// ("\r\n", "\r", "\n") one "\n"; spaces and tabs kept.
std::string verbatim(std::string_view raw) {
    const std::string text = sanitized(decode(raw));
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
            continue;
        }
        out += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

// A preformatted block's runs: its text as written, but for the line end right after the start tag
// (which the page's source puts there for legibility) and the white space before the end tag.
std::vector<Run> verbatimRuns(const std::vector<Run>& block) {
    std::vector<Run> runs;
    bool first = true;
    for (const Run& raw : block) {
        std::string piece = verbatim(raw.text);
        // Only the first piece that is not empty may lose a line end, and only one, so a blank
        // line the text itself begins with is kept.
        if (first && !piece.empty()) {
            if (piece.front() == '\n') piece.erase(0, 1);
            first = false;
        }
        if (piece.empty()) continue;
        // Neighbours may share a link because a cell tag inside the block also starts a new run;
        // they are joined again here and the cell is set to 0.
        if (!runs.empty() && runs.back().link == raw.link) runs.back().text += piece;
        else runs.push_back({std::move(piece), raw.link, 0});
    }
    // White space at the end can span several runs, so a run trimmed to nothing is dropped and the
    // one before it is trimmed next.
    while (!runs.empty()) {
        std::string& last = runs.back().text;
        while (!last.empty() && isSpace(last.back())) last.pop_back();
        if (!last.empty()) break;
        runs.pop_back();
    }
    return runs;
}

// What kind of block an element begins.
Part kindOf(const std::string& name) {
    Part part;
    // The digit check keeps "hr", also two letters beginning with h, from becoming a heading; "h3"
    // gives level 3. A name that matches no case leaves the part as it was constructed.
    if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
        part.kind = Part::Kind::heading;
        part.level = name[1] - '0';
    } else if (name == "li" || name == "dt" || name == "dd") {
        part.kind = Part::Kind::item;
    } else if (name == "tr") {
        part.kind = Part::Kind::row;
    } else if (name == "blockquote") {
        part.kind = Part::Kind::quote;
    } else if (name == "pre") {
        part.kind = Part::Kind::preformatted;
    }
    return part;
}

// A self-closing slash does not count as closing: "<br/>" has the name "br", closing false and the
// attributes "/", which the attribute reader skips.
struct Tag {
    std::string name;  // lower case
    bool closing = false;
    std::string attributes;  // the raw text after the name
};

// The value of an attribute in a tag's raw attribute text, or none.
std::optional<std::string> attribute(std::string_view text, std::string_view wanted) {
    // Walks the attributes in order and returns the first match, so a repeated attribute keeps its
    // first value. `wanted` must be lower case, as names are lowered before comparing. An
    // attribute without '=' yields an empty string, which differs from none.
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (isSpace(text[i]) || text[i] == '/')) ++i;
        size_t start = i;
        while (i < text.size() && !isSpace(text[i]) && text[i] != '=' && text[i] != '/') ++i;
        std::string name = lowerASCII(text.substr(start, i - start));
        while (i < text.size() && isSpace(text[i])) ++i;
        std::string value;
        if (i < text.size() && text[i] == '=') {
            ++i;
            while (i < text.size() && isSpace(text[i])) ++i;
            if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
                char quote = text[i++];
                size_t end = text.find(quote, i);
                // A quote that is never closed takes the rest of the tag as its value.
                if (end == std::string_view::npos) end = text.size();
                value = std::string(text.substr(i, end - i));
                i = std::min(text.size(), end + 1);
            } else {
                // An unquoted value ends at white space only, so the slashes of href=/a/b belong
                // to it.
                size_t vstart = i;
                while (i < text.size() && !isSpace(text[i])) ++i;
                value = std::string(text.substr(vstart, i - vstart));
            }
        }
        if (name.empty()) {
            if (i == start) ++i;  // a lone character that starts nothing
            continue;
        }
        // References are decoded only in the value returned: "?x=1&amp;y=2" comes out as
        // "?x=1&y=2".
        if (name == wanted) return decode(value);
    }
    return std::nullopt;
}

// Where the raw text of an element ends: the start of "</name" in any case, or the end.
size_t closingOf(std::string_view html, size_t from, const std::string& name) {
    for (size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 2)) {
        // Too few characters remain for the name, and later matches would have fewer still. The
        // check also keeps the comparison below within the text.
        if (html.size() - at - 2 < name.size()) break;
        bool same = true;
        for (size_t k = 0; same && k < name.size(); ++k) same = lowerASCII(html[at + 2 + k]) == name[k];
        if (same) return at;
    }
    return html.size();
}

bool isBlock(const std::string& name) {
    // Every name kindOf gives a kind to must be listed here, or the reader would never ask for its
    // kind. Table cells are left out on purpose of the row: they raise the cell counter, so that a
    // row stays one block.
    static const char* const blocks[] = {"p",   "div",   "h1",     "h2",      "h3",     "h4",   "h5",     "h6",
                                         "li",  "br",    "tr",     "section", "article", "header", "footer", "main",
                                         "nav", "ul",    "ol",     "table",   "blockquote", "pre", "dt",    "dd",
                                         "hr",  "form",  "body",   "aside",   "figure", "figcaption", "button", "label"};
    return std::find(std::begin(blocks), std::end(blocks), name) != std::end(blocks);
}

}  // namespace

// The state lives in locals shared by three lambdas: append adds raw text to the current block,
// flush finishes that block, and endLink files the open link. The limits cap what is stored, not
// the scan: once blocks are full their text is dropped, while links and resources are still
// gathered.
Page read(std::string_view html) {
    Page page;
    std::vector<Run> block;  // the block's raw text, a run per link or stretch between links
    Part coming;             // the kind of the block being read
    bool inLink = false;
    Link link;
    std::string linkText;
    bool haveTitle = false;
    int cell = 0;  // the table cell being read in a row
    auto append = [&](std::string_view text) {
        // An open link is not in page.links yet, so its future index is the list's present size.
        // That holds because endLink adds links one at a time, in order. Once the list is full,
        // the text gets -1 and is kept as ordinary text.
        const int index = inLink && page.links.size() < maxLinks ? static_cast<int>(page.links.size()) : -1;
        if (block.empty() || block.back().link != index || block.back().cell != cell) block.push_back({std::string(), index, cell});
        block.back().text.append(text);
    };
    bool inPre = false;  // inside <pre>: white space and line ends stay as written
    auto flush = [&] {
        Part part = coming;
        std::string text;
        if (part.kind == Part::Kind::preformatted) {
            part.runs = verbatimRuns(block);
            for (const Run& run : part.runs) text += run.text;
            block.clear();
            cell = 0;
            if (text.empty() || page.blocks.size() >= maxBlocks) return;
            // Blocks and parts are pushed as a pair, here and at the end of the lambda, so that
            // one index serves both.
            page.blocks.push_back(std::move(text));
            page.parts.push_back(std::move(part));
            return;
        }
        Collapser collapser;
        int collapsing = 0;
        for (const Run& raw : block) {
            // Each cell's white space is its own: a blank never leads a cell.
            if (raw.cell != collapsing) {
                collapser = Collapser();
                collapsing = raw.cell;
            }
            std::string piece = collapser.add(raw.text);
            if (piece.empty()) continue;
            // The separator goes into the block's text but not into its runs, which carry the cell
            // number instead. A row with cells A and B gives the text "A | B" and the runs "A" in
            // cell 1 and "B" in cell 2. An empty cell adds neither text nor separator.
            if (!part.runs.empty() && part.runs.back().cell != raw.cell) {
                text += " | " + piece;
                part.runs.push_back({std::move(piece), raw.link, raw.cell});
                continue;
            }
            text += piece;
            // Two stretches of plain text meet here when the link between them held only white
            // space and so gave no piece.
            if (!part.runs.empty() && part.runs.back().link == raw.link) {
                part.runs.back().text += piece;
                continue;
            }
            // The blank between text and a link stays out of the link ("Read " + "the intro" + " first").
            if (!part.runs.empty() && part.runs.back().link < 0 && piece.front() == ' ') {
                // The collapser hands the held blank to the later piece, so "Read " and the link
                // arrive as "Read" and " the intro". Moving the blank back changes the runs only;
                // the block's text already has it.
                part.runs.back().text += ' ';
                piece.erase(0, 1);
                if (piece.empty()) continue;
            }
            part.runs.push_back({std::move(piece), raw.link, raw.cell});
        }
        block.clear();
        cell = 0;
        if (text.empty() || page.blocks.size() >= maxBlocks) return;
        page.blocks.push_back(std::move(text));
        page.parts.push_back(std::move(part));
    };
    auto endLink = [&] {
        if (!inLink) return;
        inLink = false;
        link.text = collapse(linkText);
        // A link without visible text, such as one around an image, shows its address instead.
        if (link.text.empty()) link.text = collapse(link.href);
        if (page.links.size() < maxLinks) page.links.push_back(std::move(link));
        link = Link{};
        linkText.clear();
    };
    size_t i = 0;
    while (i < html.size()) {
        if (html[i] != '<') {
            size_t next = html.find('<', i);
            if (next == std::string_view::npos) next = html.size();
            append(html.substr(i, next - i));
            if (inLink) linkText.append(html.substr(i, next - i));
            i = next;
            continue;
        }
        // Comments are skipped before tags are looked at, so markup inside them is not read. One
        // that never ends hides the rest of the page.
        if (html.compare(i, 4, "<!--") == 0) {
            size_t end = html.find("-->", i + 4);
            i = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        size_t j = i + 1;
        Tag tag;
        if (j < html.size() && html[j] == '/') {
            tag.closing = true;
            ++j;
        }
        size_t nameStart = j;
        while (j < html.size() && isNameChar(html[j])) ++j;
        if (j == nameStart) {
            // "<!DOCTYPE …>", "<?xml …?>": skipped; a lone "<" is text.
            if (j < html.size() && (html[j] == '!' || html[j] == '?')) {
                size_t end = html.find('>', j);
                i = end == std::string_view::npos ? html.size() : end + 1;
            } else {
                // In "a < b" no name follows the '<', so it is kept as text and the scan resumes
                // just after it.
                append("<");
                if (inLink) linkText += '<';
                i = j;
            }
            continue;
        }
        tag.name = lowerASCII(html.substr(nameStart, j - nameStart));
        // The tag ends at the first '>' outside a quoted value.
        size_t k = j;
        char quote = 0;
        while (k < html.size() && (quote || html[k] != '>')) {
            if (quote) {
                if (html[k] == quote) quote = 0;
            } else if (html[k] == '"' || html[k] == '\'') {
                quote = html[k];
            }
            ++k;
        }
        tag.attributes = std::string(html.substr(j, k - j));
        i = k < html.size() ? k + 1 : html.size();
        // Runs before the raw-text elements are skipped below, so that a script's src is noted
        // although its content is not read. Addresses are stored as the page gives them, decoded
        // but not resolved, and repeats are kept.
        if (!tag.closing && page.resources.size() < maxResources) {
            std::optional<std::string> resource;
            if (tag.name == "img" || tag.name == "script" || tag.name == "iframe") resource = attribute(tag.attributes, "src");
            else if (tag.name == "link" && lowerASCII(attribute(tag.attributes, "rel").value_or("")).find("stylesheet") != std::string::npos)
                resource = attribute(tag.attributes, "href");
            if (resource && !resource->empty()) page.resources.push_back(std::move(*resource));
        }
        // The content of these elements is passed over whole, since a '<' in a script, as in
        // "i<n", would otherwise be taken for a tag. Only the first title's text is used. Without
        // an end tag the rest of the input is skipped.
        if (!tag.closing && (tag.name == "script" || tag.name == "style" || tag.name == "title" ||
                             tag.name == "textarea" || tag.name == "noscript")) {
            size_t end = closingOf(html, i, tag.name);
            if (tag.name == "title" && !haveTitle) {
                page.title = collapse(html.substr(i, end - i));
                haveTitle = true;
            }
            size_t close = html.find('>', end);
            i = close == std::string_view::npos ? html.size() : close + 1;
            continue;
        }
        if (tag.name == "a") {
            if (tag.closing) {
                endLink();
            } else {
                // A new link ends one still open, so links never nest. One without an href is
                // filed as well, with an empty address.
                endLink();
                inLink = true;
                link.href = attribute(tag.attributes, "href").value_or("");
                link.newWindow = lowerASCII(attribute(tag.attributes, "target").value_or("")) == "_blank";
            }
            continue;
        }
        // The first cell of a row is number 1; text before it belongs to cell 0. A cell's end tag
        // changes nothing.
        if (!tag.closing && (tag.name == "td" || tag.name == "th")) ++cell;
        if (inPre && tag.name != "pre") {
            // Inside preformatted text a line break is a line end of the text; other block tags
            // do not break it up.
            if (tag.name == "br" && !tag.closing) {
                append("\n");
                // The link's own text gets a blank instead of a line end, as endLink collapses it
                // anyway.
                if (inLink) linkText += ' ';
            }
            continue;
        }
        if (isBlock(tag.name)) {
            // Must come before the kind changes, because flush reads `coming` for the text already
            // gathered. In "<h2>A</h2>B", the end tag flushes "A" as a heading of level 2 and only
            // then makes the next block plain.
            flush();
            if (tag.name == "pre") inPre = !tag.closing;
            // An element's start gives the next block its kind; its end leaves plain text.
            coming = tag.closing ? Part{} : kindOf(tag.name);
        }
    }
    // No tag follows the last text, so an open link and the last block are finished here.
    endLink();
    flush();
    return page;
}

// Returns an empty string when there is nothing to fetch: an empty href, a bare fragment, a scheme
// other than http or https, or a relative link whose base has no "://".
std::string resolve(const std::string& base, const std::string& href) {
    size_t first = href.find_first_not_of(" \t\r\n\f"), last = href.find_last_not_of(" \t\r\n\f");
    std::string link = first == std::string::npos ? "" : href.substr(first, last - first + 1);
    if (link.empty() || link[0] == '#') return "";
    // A scheme: letters first, then letters, digits, '+', '-' or '.', up to ':' before any '/'.
    size_t colon = link.find(':');
    size_t slash = link.find_first_of("/?#");
    // The colon must come before any '/', '?' or '#', so "a/b:c" counts as a relative path, while
    // "mailto:x" has a scheme and is turned down below.
    if (colon != std::string::npos && colon > 0 && (slash == std::string::npos || colon < slash) &&
        std::isalpha(static_cast<unsigned char>(link[0]))) {
        std::string scheme = lowerASCII(std::string_view(link).substr(0, colon));
        bool plain = std::all_of(scheme.begin(), scheme.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        });
        if (plain) return (scheme == "http" || scheme == "https") && link.compare(colon, 3, "://") == 0 ? link : "";
    }
    size_t schemeEnd = base.find("://");
    if (schemeEnd == std::string::npos) return "";
    size_t pathStart = base.find_first_of("/?#", schemeEnd + 3);
    std::string origin = base.substr(0, pathStart);
    // Takes just the base's scheme with its colon, so "//host/x" under an https base gets "https:"
    // in front. It must be tested before the single slash, which it would also match.
    if (link.compare(0, 2, "//") == 0) return base.substr(0, schemeEnd + 1) + link;
    if (link[0] == '/') return origin + link;
    std::string path = pathStart == std::string::npos ? "/" : base.substr(pathStart);
    // A base whose query follows the host directly has no path: "?q" becomes "/?q", and then "/"
    // once the query is cut.
    if (path[0] != '/') path = "/" + path;
    size_t cut = path.find_first_of("?#");
    if (cut != std::string::npos) path.resize(cut);
    if (link[0] == '?') return origin + path + link;
    // Replaces what follows the last slash of the base's path: with the path "/a/b" and the link
    // "c", the result has the path "/a/c".
    return origin + path.substr(0, path.rfind('/') + 1) + link;
}

}  // namespace vorn::PageText
