/*
 * Decides whether pasted text is long enough to be treated as a document and derives the file's
 * type, name part and label from its content. The kind is settled in order: JSON first, then a
 * heading on the first line with text, then markdown marks on any line, else plain text. The title
 * line then feeds both label and slug, unless it looks like a secret. The length test and the
 * building step are separate calls that trim the text alike, and building does not repeat the
 * test.
 */
#include "VornCore/agenttile/PasteDocument.h"

#include "VornCore/agenttile/PasteGuard.h"
#include "VornCore/text/IcuRegex.h"
#include "VornCore/text/TextLines.h"
#include "VornCore/text/UnicodeText.h"

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>

#include <algorithm>
#include <vector>

namespace vorn {
namespace {

bool isLetterOrNumber(std::string_view character) {
    std::size_t i = 0;
    const char32_t c = UnicodeText::next(character, i);
    return u_isalpha(static_cast<UChar32>(c)) || UnicodeText::isNumeric(c);
}

// A "#" heading is not tested here, because make looks for one on the first line with text. A
// regex search that gives no answer counts as no match.
bool isMarkdownLine(std::string_view line) {
    static const IcuRegex numbered(R"(^\d+\. )");
    const std::string_view t = UnicodeText::trimSpaces(line);
    return t.starts_with("- ") || t.starts_with("* ") || t.starts_with("```") || t.starts_with("| ") ||
           numbered.containsWithin(t, IcuRegex::outsideTextLimit).value_or(false);
}

}  // namespace

bool PasteDocument::isDocument(std::string_view text) {
    const std::string_view t = UnicodeText::trimWhite(text);
    // Either limit is enough: one line of 1000 characters or five short lines. Characters are
    // counted, not bytes, after the outer white space is gone.
    if (static_cast<std::int64_t>(UnicodeText::characterCount(t)) >= minChars) return true;
    return static_cast<std::int64_t>(UnicodeText::split(t, '\n', true).size()) >= minLines;
}

PasteDocument PasteDocument::make(std::string_view pasted) {
    PasteDocument doc;
    doc.text = std::string(UnicodeText::trimWhite(pasted));
    // These views, and first and titleLine after them, point into doc.text, so it must not change
    // below this line.
    const std::vector<std::string_view> lines = UnicodeText::split(doc.text, '\n', true);
    doc.lines = static_cast<std::int64_t>(lines.size());
    std::string_view first;
    for (std::string_view line : lines) {
        if (!UnicodeText::trimSpaces(line).empty()) {
            first = UnicodeText::trimSpaces(line);
            break;
        }
    }
    // Parsing runs with exceptions off, so text such as "[1] notes" comes back discarded and goes
    // on to the text checks. A bare number or quoted string is not tried as JSON.
    if ((doc.text.starts_with('{') || doc.text.starts_with('[')) &&
        !nlohmann::json::parse(doc.text, nullptr, false).is_discarded()) {
        doc.ext = "json";
        doc.slug = "paste";
        doc.title = "JSON";
        return doc;
    }
    std::string_view titleLine = first;
    if (first.starts_with('#')) {
        // A line of nothing but "#" makes the search return npos; the min turns that into an empty
        // title line, for which slugOf gives "paste".
        titleLine = UnicodeText::trimSpaces(first.substr(std::min(first.find_first_not_of('#'), first.size())));
        doc.ext = "md";
    } else {
        doc.ext = std::any_of(lines.begin(), lines.end(), isMarkdownLine) ? "md" : "txt";
    }
    const std::string_view trimmedTitle = UnicodeText::trimWhite(titleLine);
    // A secret never becomes part of a file name or a label.
    if (!trimmedTitle.empty() && PasteGuard::looksSecret(trimmedTitle)) {
        // The extension chosen above and the full text stay as they are; just the label and the
        // name part are replaced.
        doc.title = "PASTE";
        doc.slug = "paste";
        return doc;
    }
    doc.slug = slugOf(titleLine);
    doc.title = UnicodeText::upper(titleLine);
    return doc;
}

// Runs of other characters separate words, and the sixth word onwards is dropped: "Fix the login,
// please: now or never" gives "fix-the-login-please-now". The last entry is the word being built,
// so a trailing separator leaves an empty one to remove.
std::string PasteDocument::slugOf(std::string_view line) {
    const std::string lowered = UnicodeText::lower(line);
    std::vector<std::string> words(1);
    for (std::string_view c : UnicodeText::graphemeClusters(lowered)) {
        if (isLetterOrNumber(c)) {
            words.back() += c;
        } else if (!words.back().empty()) {
            if (words.size() == 5) break;
            words.emplace_back();
        }
    }
    if (words.back().empty()) words.pop_back();
    if (words.size() > 5) words.resize(5);
    return words.empty() ? "paste" : TextLines::join(words, "-");
}

std::string PasteDocument::token(std::string_view path, std::int64_t lines) {
    return "[document: " + std::string(path) + " · " + std::to_string(lines) + " line" + (lines == 1 ? "" : "s") + "]";
}

}  // namespace vorn
