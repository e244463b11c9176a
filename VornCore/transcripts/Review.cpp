/*
 * Finds where a commented line stands in the present file and words the notes as one prompt.
 * locateInFile screens the content and hands it to locateIn, whose Where result message later
 * prints with each note.
 */
#include "VornCore/transcripts/Review.h"

#include "VornCore/text/UnicodeText.h"

namespace vorn::Review {
namespace U = UnicodeText;

Where locateIn(std::string_view text, Op op, std::string_view content) {
    if (op == Op::del) return Where::deleted();
    std::string_view wanted = U::trimSpaces(text);
    // Blank text would match blank lines anywhere, so it counts as not found.
    if (wanted.empty()) return Where::notFound();
    long long number = 0, found = 0, matches = 0;
    for (std::string_view piece : U::split(content, '\n', true)) {
        ++number;
        std::string_view trimmed = U::trimSpaces(piece);
        if (U::canonicallyEqual(trimmed, wanted)) {
            ++matches;
            found = number;
        }
    }
    if (matches == 0) return Where::notFound();
    if (matches == 1) return Where::line(found);
    return Where::ambiguous(matches);
}

Where locateInFile(std::string_view text, Op op, const std::optional<std::string>& content) {
    // Tested before the content, so a removed line stays deleted even when the file is gone.
    if (op == Op::del) return Where::deleted();
    if (!content || !U::isValidUtf8(*content)) return Where::notFound();
    return locateIn(text, op, *content);
}

std::string message(const std::vector<Note>& notes, std::string_view from) {
    std::string out = "Review notes on your edits (from " + std::string(from) + ", via Vorn):";
    std::size_t number = 0;
    for (const auto& n : notes) {
        out += "\n\n" + std::to_string(++number) + ". " + n.path;
        switch (n.where.kind) {
        case Where::Kind::line: out += ":" + std::to_string(n.where.number); break;
        case Where::Kind::ambiguous:
            out += " (line unknown \u2014 the text now appears " + std::to_string(n.where.number) + "\u00D7)";
            break;
        case Where::Kind::notFound: out += " (line unknown \u2014 not in the file now)"; break;
        case Where::Kind::deleted: out += " (a removed line)"; break;
        }
        out += "\n   > ";
        out += n.op == Op::add ? "+" : n.op == Op::del ? "\u2212" : " ";
        out += " ";
        out += U::trimSpaces(n.text);
        out += "\n";
        // Each line of a note is indented to stay under its numbered entry.
        auto pieces = U::split(n.note, '\n', true);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i) out += '\n';
            out += "   ";
            out += pieces[i];
        }
    }
    return out;
}

}  // namespace vorn::Review
