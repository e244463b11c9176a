/*
 * Renders an agent's file edits and its tools' output as styled text. `changeBody` gives either a
 * list of edited files or a single file's header, under which `diffLine` adds the unfolded diff;
 * `counts` supplies the added and removed figures for both. `toolOutput` works line by line on
 * output stripped of escapes. Diffs and output both get their token colours from `colourTokens`,
 * laid over a base colour set first.
 */
#include "VornCore/agenttile/CodeChangeBody.h"

#include <algorithm>

#include "VornCore/agenttile/Markdown.h"
#include "VornCore/text/TerminalEscapes.h"

namespace vorn::StreamRender {

namespace {

StyledAttrs attrs(Face face, Tint colour, double kern = 0) {
    StyledAttrs a;
    a.face = face;
    a.colour = colour;
    a.kern = kern;
    return a;
}

const StyledAttrs heading = attrs(Face::system(13, Face::Weight::medium), Tint::text());
const StyledAttrs dim = attrs(Face::system(11.5), Tint::text(0.45));

std::string plural(long long n, std::string_view word) {
    return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

// One diff line: mark, text in the change's language, the review reference and the background.
StyledText diffLine(const CodeChange::Line& line, const std::string& path, Syntax::Lang lang) {
    using Op = CodeChange::Line::Op;
    // The gap row returns before a reference is attached, so it carries no `DiffRef`.
    if (line.op == Op::gap) return StyledText("  ⋯", attrs(Face::code(), Tint::text(0.35)));
    const Tint base = line.op == Op::ctx ? Tint::text(0.55) : line.op == Op::del ? Tint::text(0.75) : Tint::text();
    const std::string mark = line.op == Op::ctx ? "  " : line.op == Op::del ? "− " : "+ ";
    StyledText out(mark + line.text, attrs(Face::code(), base));
    // The offset 2 steps over the mark and its space, so token colours land on the code itself.
    colourTokens(out, 2, line.text, lang);
    const Review::Op op = line.op == Op::ctx ? Review::Op::ctx : line.op == Op::del ? Review::Op::del : Review::Op::add;
    // The reference holds the text without its mark; path, operation and text identify the line.
    const DiffRef ref{path, op, line.text};
    std::optional<Tint> background;
    if (line.op == Op::del) background = Tint::alert(0.14);
    if (line.op == Op::add) background = Tint::primary(0.14);
    // Runs over the whole line, mark included, and sets just these two fields, so the token
    // colours stay. Context lines get a reference but no background.
    out.apply(0, out.length(), [&](StyledAttrs& a) {
        a.diff = ref;
        a.background = background;
    });
    if (line.op != Op::ctx) {
        const Tint markTint = line.op == Op::del ? Tint::alert() : Tint::primary();
        // Recolours the sign alone, leaving the rest at its base and token colours.
        out.apply(0, 1, [&](StyledAttrs& a) { a.colour = markTint; });
    }
    return out;
}

}  // namespace

StyledText counts(long long plus, long long minus) {
    // A zero count is drawn faint, so that colour appears only where something changed.
    StyledText out("+" + std::to_string(plus), attrs(Face::display(13), plus > 0 ? Tint::primary() : Tint::text(0.3), 0.6));
    out.append(" −" + std::to_string(minus), attrs(Face::display(13), minus > 0 ? Tint::alert() : Tint::text(0.3), 0.6));
    return out;
}

StyledText changeBody(const AgentStream::Item& item, bool expanded) {
    StyledText out;
    // A list of changes takes precedence over a single `change`, and `expanded` has no effect on
    // it. Two files with +3 −1 and +2 −0 are headed "Edited 2 files  +5 −1".
    if (!item.changes.empty()) {
        long long plus = 0, minus = 0;
        for (const CodeChange::Change& c : item.changes) {
            plus += c.plus;
            minus += c.minus;
        }
        out.append("Edited " + plural(static_cast<long long>(item.changes.size()), "file") + "  ", heading);
        out.append(counts(plus, minus));
        for (const CodeChange::Change& c : item.changes) {
            out.append("\n  " + lastComponent(c.path) + "  ", dim);
            out.append(counts(c.plus, c.minus));
        }
        return out;
    }
    // An item with neither kind of change gives empty text.
    if (!item.change) return out;
    const CodeChange::Change& c = *item.change;
    out.append(lastComponent(c.path) + (c.wholeFile ? " (written)" : "") + "  ", heading);
    out.append(counts(c.plus, c.minus));
    out.append(expanded ? "   ▾" : "   ▸ diff", dim);
    if (!expanded) return out;
    const Syntax::Lang lang = Syntax::langPath(c.path);
    // Gap rows count towards the limit too. With 100 lines, 80 are shown and the closing row says
    // "… 20 more lines".
    const std::size_t shown = std::min(c.lines.size(), maxDiffLines);
    for (std::size_t i = 0; i < shown; ++i) {
        // The line break is appended apart from the diff line, so it carries neither reference nor
        // background.
        out.append("\n", attrs(Face::code(), Tint::text(0.55)));
        out.append(diffLine(c.lines[i], c.path, lang));
    }
    if (c.lines.size() > maxDiffLines)
        out.append("\n  … " + std::to_string(c.lines.size() - maxDiffLines) + " more lines", dim);
    return out;
}

StyledText toolOutput(std::string_view output, Syntax::Lang lang) {
    // Command output carries the escape sequences its program wrote for a terminal: they mean
    // nothing here and must not reach the text system.
    const std::string clean = TerminalEscapes::stripped(output);
    const Tint base = Tint::text(0.5);
    StyledText out;
    // `rest` and `line` are views into `clean`, which must stay alive and unchanged throughout the
    // loop.
    std::string_view rest = clean;
    bool first = true;
    for (;;) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        if (!first) out.append("\n", attrs(Face::code(), base));
        first = false;
        // A line such as "… 12 more" is taken as a note about cut output and set in small
        // interface type, not coloured as code.
        if (line.starts_with("… ") && line.ends_with(" more")) {
            out.append(line, attrs(Face::system(11.5), Tint::text(0.4)));
        } else {
            StyledText coded(line, attrs(Face::code(), base));
            colourTokens(coded, 0, line, lang);
            if (lang != Syntax::Lang::plain)
                coded.apply(0, coded.length(), [&](StyledAttrs& a) {
                    // Only colours that differ from the base are softened; base text is already at
                    // half strength and would otherwise become brighter.
                    if (!(a.colour == base)) a.colour = a.colour.withAlpha(0.75);
                });
            out.append(coded);
        }
        // The check comes after the append, so text following the last line break is kept, even
        // when empty: "a\n" renders as two lines.
        if (end == std::string_view::npos) break;
        rest = rest.substr(end + 1);
    }
    return out;
}

}  // namespace vorn::StreamRender
