/*
 * Renders agent text as styled text, line by line. Escape sequences are stripped and the fenced
 * blocks located before the main loop starts; each line then takes the first form that fits, in
 * the order fence, table, heading, rule, list item, plain line. A fence or table consumes several
 * lines at once, while other lines go through the inline markup or are styled whole. Offsets into
 * styled text are UTF-16 units, so text is converted before it is measured. Link marking is a
 * separate pass over a finished body and changes attributes only, never the text.
 */
#include "VornCore/agenttile/Markdown.h"

#include <algorithm>

#include "VornCore/agenttile/LinkFinder.h"
#include "VornCore/agenttile/MarkdownFence.h"
#include "VornCore/text/IcuRegex.h"
#include "VornCore/text/TerminalEscapes.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/text/Utf16Text.h"

namespace vorn::StreamRender {

namespace {

StyledAttrs attrs(Face face, Tint colour, double kern = 0) {
    StyledAttrs a;
    a.face = face;
    a.colour = colour;
    a.kern = kern;
    return a;
}

// The search resumes where the marker was erased, so "a****b" loses both pairs. The marker must
// not be empty: it would be found at the same place forever.
std::string without(std::string text, std::string_view marker) {
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at))
        text.erase(at, marker.size());
    return text;
}

// Gives at least one line: empty text yields one empty line, and "a\n" yields "a" and an empty
// line.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        lines.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

// The length in UTF-16 units of the first match of `re` at the start of `line`; none without one.
std::optional<std::int32_t> prefixMatch(const IcuRegex& re, std::string_view line) {
    // The patterns passed in begin with "^", which is what ties the match to the line's start.
    // Running out of time counts as no match, so the line falls through to a later form.
    const auto found = re.rangesWithin(Utf16Text::fromUtf8(line), IcuRegex::outsideTextLimit);
    if (!found || found->empty() || !found->front().groups[0]) return std::nullopt;
    return found->front().groups[0]->length;
}

const Paragraph baseParagraph{};

// Appends one finished output line with its line break and paragraph style.
void emitLine(StyledText& out, StyledText line, double hang) {
    // The line break carries no payload or background of its own; it takes the last run's face and
    // colour so that it measures as part of the line.
    StyledAttrs breakAttrs = line.empty() ? StyledAttrs{} : line.runs().back().attrs;
    breakAttrs.copy.reset();
    breakAttrs.diff.reset();
    breakAttrs.link.reset();
    breakAttrs.background.reset();
    breakAttrs.underline.reset();
    line.append("\n", breakAttrs);
    Paragraph style = baseParagraph;
    if (hang > 0) style.headIndent = hang;
    // Applied after the break is appended, so that the break shares the line's paragraph style.
    line.apply(0, line.length(), [&](StyledAttrs& a) { a.paragraph = style; });
    out.append(line);
}

// Writes a header line and then the code lines. The header's copy payload is the whole body, while
// each code line carries its own trimmed text, so a single line can be copied alone.
void fencedBlock(StyledText& out, const MarkdownFence::Block& block, const std::vector<std::string>& lines) {
    const std::int64_t count = block.lineCount(lines);
    std::string header = "⧉ COPY";
    if (!block.lang.empty()) header += " · " + UnicodeText::upper(block.lang);
    header += " · " + std::to_string(count) + " LINE" + (count == 1 ? "" : "S");
    StyledAttrs head = attrs(Face::display(12), Tint::accentN(1), 1);
    head.copy = block.body(lines);
    emitLine(out, StyledText(header, head), 0);

    const Syntax::Lang lang = Syntax::langFence(block.lang);
    const Tint base = lang == Syntax::Lang::plain ? Tint::accentN(0) : Tint::text();
    // An unclosed block runs to the last line, just as the count in its header does.
    const auto end = static_cast<std::size_t>(block.close ? *block.close : static_cast<std::int64_t>(lines.size()));
    for (auto i = static_cast<std::size_t>(block.open) + 1; i < end && i < lines.size(); ++i) {
        const std::string& raw = lines[i];
        StyledText line("  " + raw, attrs(Face::code(), base));
        // The shift of 2 matches the two spaces put before the code; without it the colours would
        // sit two units too far left.
        colourTokens(line, 2, raw, lang);
        const std::string_view trimmed = trimmedBlanks(raw);
        // Set over the whole line, indent included, and after colouring, which leaves it intact.
        // Blank lines get no payload.
        if (!trimmed.empty()) line.apply(0, line.length(), [&](StyledAttrs& a) { a.copy = std::string(trimmed); });
        emitLine(out, std::move(line), 0);
    }
}

}  // namespace

// The result is a view into the argument, so it must not outlive that text.
std::string_view trimmedBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Trailing slashes are dropped first, so "a/b/" gives "b"; a lone "/" is returned as it is.
std::string lastComponent(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || path.size() == 1) return std::string(path);
    return std::string(path.substr(slash + 1));
}

Tint syntaxTint(Syntax::Kind kind) {
    switch (kind) {
        case Syntax::Kind::keyword: return Tint::accentN(1);
        case Syntax::Kind::string: return Tint::accentN(3);
        case Syntax::Kind::comment: return Tint::text(0.42);
        case Syntax::Kind::number: return Tint::accentN(2);
        case Syntax::Kind::type: return Tint::accentN(0);
    }
    return Tint::text();
}

void colourTokens(StyledText& out, std::int32_t shift, std::string_view line, Syntax::Lang lang) {
    const std::u16string units = Utf16Text::fromUtf8(line);
    const auto bound = static_cast<std::int32_t>(units.size());
    for (const Syntax::Token& t : Syntax::tokens(std::u16string_view(units), lang)) {
        // Empty tokens, and tokens that end past the line, are skipped so that colouring cannot
        // spill into what follows.
        if (t.end > bound || t.start >= t.end) continue;
        const Tint tint = syntaxTint(t.kind);
        out.apply(t.start + shift, t.end - t.start, [&](StyledAttrs& a) { a.colour = tint; });
    }
}

StyledText markdown(std::string_view text, const Tint& colour) {
    static const IcuRegex heading("^#{1,4} ");
    static const IcuRegex bullet("^\\s*[-*] ");
    static const IcuRegex numbered("^\\s*\\d+\\. ");
    StyledText out;
    // Agent text may quote terminal output: its escape sequences are not shown.
    const std::vector<std::string> lines = splitLines(TerminalEscapes::stripped(text));
    // One slot per source line, filled only where a block opens, lets the loop below recognise a
    // fence by index.
    std::vector<std::optional<MarkdownFence::Block>> opening(lines.size());
    for (const MarkdownFence::Block& b : MarkdownFence::blocks(lines))
        if (b.open >= 0 && static_cast<std::size_t>(b.open) < lines.size()) opening[static_cast<std::size_t>(b.open)] = b;

    std::size_t i = 0;
    while (i < lines.size()) {
        const std::string& raw = lines[i];
        const std::string_view trimmed = trimmedBlanks(raw);
        // Fences come first: otherwise code that looks like a heading, table or list would be
        // rendered as one.
        if (opening[i]) {
            const MarkdownFence::Block& block = *opening[i];
            fencedBlock(out, block, lines);
            // An unclosed block has already written out the remaining lines, so nothing is left to
            // render.
            if (!block.close) break;
            i = static_cast<std::size_t>(*block.close) + 1;
            continue;
        }
        // A line with a leading bar is a table only when a rule line follows; otherwise it is
        // shown as typed. The rule itself is not kept: rows resume at i + 2 and go on while lines
        // start with a bar.
        if (trimmed.starts_with('|') && i + 1 < lines.size() && isTableRule(lines[i + 1])) {
            std::vector<std::vector<std::string>> rows{cells(raw)};
            std::size_t j = i + 2;
            while (j < lines.size() && trimmedBlanks(lines[j]).starts_with('|')) rows.push_back(cells(lines[j++]));
            out.append(table(rows, colour));
            i = j;
            continue;
        }
        // The hashes must start the line and be followed by a space, so "##### x" and "#tag" are
        // not headings.
        if (const auto m = prefixMatch(heading, raw)) {
            const std::string rest = without(UnicodeText::upper(heading.removeFirst(raw)), "**");
            emitLine(out, StyledText(rest, attrs(Face::display(16), Tint::accentN(3), 1.2)), 0);
            ++i;
            continue;
        }
        if (trimmed == "---" || trimmed == "***" || trimmed == "___") {
            std::string rule;
            for (int k = 0; k < 56; ++k) rule += "─";
            emitLine(out, StyledText(rule, attrs(Face::system(8), Tint::text(0.25))), 0);
            ++i;
            continue;
        }
        // The match lengths below count UTF-16 units, so the replacement has to be made on a
        // UTF-16 copy.
        std::u16string line = Utf16Text::fromUtf8(raw);
        double hang = 0;
        if (const auto m = prefixMatch(bullet, raw)) {
            // The match covers indent, marker and space: "- " is 2 units and a first-level item, "
            // - " is 4 and gets the deeper indent. Deeper levels all look like the second.
            const bool first = *m < 3;
            line.replace(0, static_cast<std::size_t>(*m), first ? u"  ●  " : u"      ●  ");
            hang = first ? 26 : 44;
        } else if (const auto n = prefixMatch(numbered, raw)) {
            // For "12. Go" the match is 4 units long; the trimmed "12." is put back with two
            // spaces before it and one after, giving "  12. Go".
            const std::u16string number(line.substr(0, static_cast<std::size_t>(*n)));
            const std::string digits(trimmedBlanks(Utf16Text::toUtf8(number)));
            line.replace(0, static_cast<std::size_t>(*n), Utf16Text::fromUtf8("  " + digits + " "));
            hang = 28;
        }
        emitLine(out, inlineText(Utf16Text::toUtf8(line), colour, 14), hang);
        ++i;
    }
    // Each line and table cell was written with a break after it, so the body would otherwise end
    // in an extra empty line.
    if (out.string().ends_with('\n')) out.removeLast();
    return out;
}

// Splits the line at bold and code markers, taking whichever comes first, and appends each piece
// with its own style. Italics wait until the whole line is assembled, since they are found in the
// rendered text.
StyledText inlineText(std::string_view line, const Tint& colour, double size) {
    const StyledAttrs regular = attrs(Face::system(size), colour);
    const StyledAttrs bold = attrs(Face::system(size, Face::Weight::semibold), colour);
    StyledText out;
    std::string_view rest = line;
    while (!rest.empty()) {
        const std::size_t stars = rest.find("**");
        const std::size_t tick = rest.find('`');
        if (stars == std::string_view::npos && tick == std::string_view::npos) {
            out.append(rest, regular);
            break;
        }
        const bool isBold = tick == std::string_view::npos || (stars != std::string_view::npos && stars < tick);
        const std::string_view marker = isBold ? "**" : "`";
        const std::size_t open = isBold ? stars : tick;
        out.append(rest.substr(0, open), regular);
        const std::string_view after = rest.substr(open + marker.size());
        const std::size_t close = after.find(marker);
        if (close == std::string_view::npos) {
            // A marker without a partner ends the scan, and the rest is shown as typed: in "a ` b
            // **c**" the stars stay visible too.
            out.append(rest.substr(open), regular);
            break;
        }
        const std::string inner(after.substr(0, close));
        if (isBold) {
            // Code is not nested in bold: "**use `x`**" becomes a bold "use x" without the ticks.
            out.append(without(inner, "`"), bold);
        } else {
            StyledAttrs code = attrs(Face::system(size - 0.5, Face::Weight::medium), Tint::accentN(0));
            // The payload also marks this run as code, which is how the italics pass knows to
            // leave its stars alone.
            code.copy = inner;
            out.append(inner, code);
        }
        rest = after.substr(close + marker.size());
    }
    italicise(out, size);
    return out;
}

void italicise(StyledText& text, double size) {
    // The stars must hug the words and stand apart from other word characters, so "2 * 3 * 4" and
    // "a*b*c" are left as they are.
    static const IcuRegex italic("(?<![*\\w])\\*(?![\\s*])([^*\\n]+?)(?<![\\s*])\\*(?![*\\w])");
    const std::u16string units = text.utf16();
    const auto found = italic.rangesWithin(units, IcuRegex::outsideTextLimit);
    if (!found) return;
    // Works from the last match to the first: each replacement removes two stars and shifts what
    // follows, so earlier positions stay valid. The inner text is read from the copy taken before
    // any change.
    for (auto it = found->rbegin(); it != found->rend(); ++it) {
        const auto& whole = it->groups[0];
        const auto& inner = it->groups.size() > 1 ? it->groups[1] : std::nullopt;
        if (!whole || !inner) continue;
        // Starts from the style at the opening star, so the colour already there carries over.
        StyledAttrs a = text.at(whole->location);
        if (a.copy) continue;
        a.face = Face::system(size);
        a.face.italic = true;
        text.replace(whole->location, whole->length,
                     std::u16string_view(units).substr(static_cast<std::size_t>(inner->location),
                                                       static_cast<std::size_t>(inner->length)),
                     a);
    }
}

// One outer bar is removed at each end before splitting, so "| a | b |" gives "a" and "b" with no
// empty cell on either side.
std::vector<std::string> cells(std::string_view line) {
    std::string_view t = trimmedBlanks(line);
    if (t.starts_with('|')) t.remove_prefix(1);
    if (t.ends_with('|')) t.remove_suffix(1);
    std::vector<std::string> out;
    for (std::string_view cell : UnicodeText::split(t, '|', true)) out.emplace_back(trimmedBlanks(cell));
    return out;
}

bool isTableRule(std::string_view line) {
    // Each column needs at least two dashes, with optional colons. The bars are optional, so a
    // plain "---" under a line that starts with a bar also makes a table.
    static const IcuRegex rule("^\\|?\\s*:?-{2,}:?\\s*(\\|\\s*:?-{2,}:?\\s*)*\\|?$");
    const auto matched = rule.containsWithin(trimmedBlanks(line), IcuRegex::outsideTextLimit);
    return matched && *matched;
}

StyledText table(const std::vector<std::vector<std::string>>& rows, const Tint& colour) {
    std::size_t columns = 1;
    // The longest row sets the width. A header of two cells over a row of three gives three
    // columns, and the header's missing cell is filled with empty text below.
    for (const auto& row : rows) columns = std::max(columns, row.size());
    StyledText out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            Paragraph style;
            style.spacing = 0;
            style.lineSpacing = 1;
            style.cell = TableCell{static_cast<int>(r), static_cast<int>(c), static_cast<int>(columns), r == 0 ? 5.0 : 4.0,
                                   r == 0};
            const std::string text = c < rows[r].size() ? rows[r][c] : std::string();
            // Header cells are upper-cased and lose their bold markers but are not read for other
            // inline markup; body cells are.
            StyledText cell = r == 0 ? StyledText(without(UnicodeText::upper(text), "**"),
                                                  attrs(Face::display(13), Tint::accentN(3), 1))
                                     : inlineText(text, colour, 13);
            StyledAttrs breakAttrs;
            breakAttrs.face = r == 0 ? Face::display(13) : Face::system(13);
            cell.append("\n", breakAttrs);
            // Every cell is a paragraph of its own, and row, column and width travel in the
            // paragraph style. The break is included, so even an empty cell has text to carry
            // them.
            cell.apply(0, cell.length(), [&](StyledAttrs& a) { a.paragraph = style; });
            out.append(cell);
        }
    }
    return out;
}

StyledText linkify(const StyledText& body, std::string_view home) {
    const std::u16string units = body.utf16();
    std::vector<std::pair<LinkFinder::Range, std::string>> found;
    for (const LinkFinder::Link& l : LinkFinder::links(std::u16string_view(units))) found.emplace_back(l.range, l.url.absolute());
    // Paths that overlap a web link are already left out, so no text is marked twice. One that has
    // no URL, such as "~bob/a.txt", stays unmarked.
    for (const LinkFinder::Path& p : LinkFinder::paths(std::u16string_view(units)))
        if (auto url = LinkFinder::pathURL(p.path, home)) found.emplace_back(p.range, url->absolute());
    if (found.empty()) return body;
    // Only attributes change, so the ranges measured on the body hold for the copy throughout the
    // loop.
    StyledText out = body;
    for (const auto& link : found)
        out.apply(link.first.location, link.first.length, [&](StyledAttrs& a) {
            a.link = link.second;
            a.colour = Tint::accentN(1);
            a.underline = Tint::accentN(1, 0.6);
        });
    return out;
}

}  // namespace vorn::StreamRender
