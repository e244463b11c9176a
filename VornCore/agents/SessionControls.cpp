/*
 * Reads values off the agent CLI's terminal screen and puts its settings text back after a change.
 * From a whole screen, mode finds the current mode by its footer phrase, spinner the progress
 * word, and permission the lowest question, whose answers come from options and whose reasons go
 * through unwrap. The lists modes and modeFooters must stay in step, because an index found in one
 * is used in the other. The settings half works line by line: modelLine fetches the line that
 * restoreModel can later put back, and restoreEffort undoes a change of effort. Input that does
 * not fit gives no value.
 */
#include "VornCore/agents/SessionControls.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "VornCore/agents/IcuRegex.h"
#include "VornCore/agents/ScreenPicker.h"
#include "VornCore/agents/TextLines.h"
#include "VornCore/text/JsonNesting.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::SessionControls {

using UnicodeText::startsWith;
using TextLines::trimmed;

namespace {

constexpr std::string_view kBar = "\u2502";
constexpr std::string_view kEllipsis = "\u2026";
constexpr UChar32 kSpinnerGlyphs[] = {0x2722, 0x2733, 0x2736, 0x273B, 0x273D, '*', 0x00B7, 0x23FA};

const IcuRegex& paragraphLabel() {
    static const IcuRegex re("^[A-Za-z][A-Za-z ]{0,14}:\\s");
    return re;
}

// Anchored to the start of the line, so a key that follows "{" or another property on the same
// line is not found.
const IcuRegex& modelKey() {
    static const IcuRegex re("^\\s*\"model\"\\s*:");
    return re;
}

std::optional<size_t> indexOf(std::string_view word) {
    auto it = std::find(modes.begin(), modes.end(), word);
    if (it == modes.end()) return std::nullopt;
    return static_cast<size_t>(it - modes.begin());
}

// The spinner reads the raw screen, not screenLines, so NUL cells and no-break spaces have to be
// skipped here.
bool isSpinnerBlank(UChar32 c) { return c == ' ' || c == 0 || c == 0xA0; }

// Accepts blanks, one known glyph, blanks, then a single word up to the ellipsis, and drops the
// rest: "✻ Thinking… (3s)" gives "Thinking…". "✻ Reading files…" is refused, since a space is
// neither a letter nor a hyphen.
std::optional<std::string> spinnerWord(std::string_view line) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(line.data(), static_cast<int32_t>(line.size())));
    int32_t i = 0;
    while (i < u.length() && isSpinnerBlank(u.char32At(i))) i += U16_LENGTH(u.char32At(i));
    if (i >= u.length()) return std::nullopt;
    UChar32 glyph = u.char32At(i);
    if (std::find(std::begin(kSpinnerGlyphs), std::end(kSpinnerGlyphs), glyph) == std::end(kSpinnerGlyphs))
        return std::nullopt;
    i += U16_LENGTH(glyph);
    while (i < u.length() && isSpinnerBlank(u.char32At(i))) i += U16_LENGTH(u.char32At(i));
    int32_t dots = u.indexOf(char16_t(0x2026), i);
    if (dots < 0) return std::nullopt;
    // This borrows the characters of u, so u must stay alive and unchanged while word is in use.
    icu::UnicodeString word = u.tempSubStringBetween(i, dots);
    int32_t count = word.countChar32();
    // Counts code points, not UTF-16 units; the empty word is ruled out first, so there is a first
    // character to test for upper case.
    if (count == 0 || count > 24 || !u_isupper(word.char32At(0))) return std::nullopt;
    for (int32_t k = 0; k < word.length();) {
        UChar32 c = word.char32At(k);
        if (c != '-' && !u_isalpha(c)) return std::nullopt;
        k += U16_LENGTH(c);
    }
    std::string out;
    word.toUTF8String(out);
    return out + std::string(kEllipsis);
}

// How deep inside the document each line starts: 1 for the properties of the top-level object.
std::vector<int> lineDepths(const std::vector<std::string>& lines) {
    std::vector<int> depths;
    JsonNesting nesting;
    for (const auto& line : lines) {
        // Taken before the line's own characters are fed, so the line holding the opening brace
        // gets 0 and the one after it 1.
        depths.push_back(nesting.depth());
        for (char c : line) nesting.feed(c);
        nesting.endLine();
    }
    return depths;
}

// The depth test keeps a "model" key of a nested object from being taken for the top-level
// setting.
std::optional<size_t> topLevelModelLine(const std::vector<std::string>& lines) {
    std::vector<int> depths = lineDepths(lines);
    for (size_t i = 0; i < lines.size(); ++i)
        if (depths[i] == 1 && modelKey().contains(lines[i])) return i;
    return std::nullopt;
}

// With exceptions turned off, a failed parse comes back as a discarded value instead of throwing.
bool parsesAsJson(const std::string& text) { return !nlohmann::json::parse(text, nullptr, false).is_discarded(); }

}  // namespace

std::string label(std::string_view m) {
    if (m == "acceptEdits") return "ACCEPT EDITS";
    if (m == "bypassPermissions") return "BYPASS";
    if (m == "dontAsk") return "DON'T ASK";
    return UnicodeText::upper(m);
}

std::string effortLabel(std::string_view effort) {
    if (effort == "medium") return "MED";
    return UnicodeText::upper(effort);
}

// Steps forward through the ring of modes; adding the size before subtracting keeps the unsigned
// sum from going below zero. In a ring of four, index 3 to index 1 gives (1 + 4 - 3) % 4 = 2. An
// unknown name gives no value.
std::optional<int> presses(std::string_view from, std::string_view to) {
    auto f = indexOf(from), t = indexOf(to);
    if (!f || !t) return std::nullopt;
    return static_cast<int>((*t + modes.size() - *f) % modes.size());
}

std::optional<std::string> mode(std::string_view screen) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(screen.data(), static_cast<int32_t>(screen.size())));
    icu::UnicodeString normal;
    for (int32_t i = 0; i < u.length();) {
        UChar32 c = u.char32At(i);
        i += U16_LENGTH(c);
        // Line breaks and control characters turn into spaces too, so a footer phrase matches
        // whatever kind of white space separates its words.
        normal.append(c < 0x20 || u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) ? UChar32(' ') : c);
    }
    // Folding the whole text once keeps the order of positions, which is all that is compared.
    normal.foldCase();
    std::optional<size_t> best;
    int32_t bestAt = -1;
    for (size_t k = 0; k < modeFooters.size(); ++k) {
        icu::UnicodeString phrase = icu::UnicodeString::fromUTF8(
            icu::StringPiece(modeFooters[k].data(), static_cast<int32_t>(modeFooters[k].size())));
        int32_t at = normal.lastIndexOf(phrase.foldCase());
        // The phrase lowest on the screen wins, so a footer left higher up in the text does not
        // count. A missing phrase gives -1, which never beats the starting -1.
        if (at > bestAt) {
            bestAt = at;
            best = k;
        }
    }
    if (!best) return std::nullopt;
    return std::string(modes[*best]);
}

// Each later match replaces the earlier one, so the lowest spinner line on the screen is the
// answer.
std::optional<std::string> spinner(std::string_view screen) {
    std::optional<std::string> found;
    for (std::string_view line : UnicodeText::splitLineBreaks(screen))
        if (auto w = spinnerWord(line)) found = std::move(w);
    return found;
}

// Collects the numbered answers below line `after`. Blank lines before the first answer are
// skipped; after it, a blank line or one out of sequence ends the list. "❯ 1. Yes" then "2. No"
// gives "Yes" and "No".
std::vector<std::string> options(size_t after, const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (size_t i = after + 1; i < lines.size(); ++i) {
        std::string text = trimmed(lines[i]);
        // The pointer takes three bytes in UTF-8, hence the 3.
        if (startsWith(text, "\u276F")) text = trimmed(text.substr(3));
        else if (startsWith(text, ">")) text = trimmed(text.substr(1));
        if (text.empty()) {
            if (out.empty()) continue;
            break;
        }
        auto dot = text.find('.');
        if (dot == std::string::npos || dot == 0) break;
        std::string_view number(text.data(), dot);
        if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) break;
        // Drops leading zeros but keeps the last digit: "01" becomes "1", while "0" stays "0" and
        // fails the sequence test below.
        number.remove_prefix(std::min(number.find_first_not_of('0'), number.size() - 1));
        if (number != std::to_string(out.size() + 1)) break;
        out.push_back(trimmed(text.substr(dot + 1)));
    }
    return out;
}

// Rejoins rows that the terminal wrapped: a row opens a new paragraph when it is the first, a
// bullet or a label, and otherwise continues the one before after a space. A row equal to the one
// directly above is dropped.
std::string unwrap(const std::vector<std::string>& lines) {
    std::vector<std::string> paragraphs;
    const std::string* previous = nullptr;
    for (const auto& line : lines) {
        if (previous && *previous == line) continue;
        previous = &line;
        bool starts = paragraphs.empty() || startsWith(line, "-") || startsWith(line, "\u2022") ||
                      paragraphLabel().contains(line);
        if (starts) paragraphs.push_back(line);
        else paragraphs.back() += " " + line;
    }
    return TextLines::join(paragraphs, "\n");
}

// Searches from the bottom up, so the newest question wins over older text above it.
std::optional<Permission> permission(std::string_view screen) {
    std::vector<std::string> lines = ScreenPicker::screenLines(screen);
    for (size_t q = lines.size(); q-- > 0;) {
        std::string question = trimmed(lines[q]);
        if (!UnicodeText::endsWith(question, "?")) continue;
        std::vector<std::string> answers = options(q, lines);
        // A line ending in "?" without two numbered answers below it is ordinary text, so the
        // search goes on upwards.
        if (answers.size() < 2) continue;

        std::vector<std::string> reasonLines;
        std::optional<size_t> lowest;
        // Looks at most five lines above the question for the nearest barred line; `k <= q` stops
        // the index from running past the top of the screen.
        for (size_t k = 1; k <= 5 && k <= q; ++k)
            if (lines[q - k].find(kBar) != std::string::npos) {
                lowest = q - k;
                break;
            }
        if (lowest) {
            // From that line the block grows upwards while the bars continue, so the reasons can
            // be longer than five lines.
            size_t top = *lowest;
            while (top > 0 && lines[top - 1].find(kBar) != std::string::npos) --top;
            for (size_t i = top; i <= *lowest; ++i) {
                std::string text = lines[i];
                for (size_t at; (at = text.find(kBar)) != std::string::npos;) text.erase(at, kBar.size());
                text = trimmed(text);
                if (!text.empty()) reasonLines.push_back(std::move(text));
            }
        }
        return Permission{question, answers, unwrap(reasonLines)};
    }
    return std::nullopt;
}

// Hands back the old text whole, provided that nothing but effort lines changed in between. A
// different line count, or a differing line without the key on both sides, gives no value, so
// another edit is not overwritten.
std::optional<std::string> restoreEffort(std::string_view before, std::string_view after) {
    if (before == after) return std::string(before);
    auto b = TextLines::split(before, '\n'), a = TextLines::split(after, '\n');
    if (a.size() != b.size()) return std::nullopt;
    constexpr std::string_view key = "\"effortLevel\"";
    for (size_t i = 0; i < b.size(); ++i)
        if (a[i] != b[i] && (a[i].find(key) == std::string::npos || b[i].find(key) == std::string::npos))
            return std::nullopt;
    return std::string(before);
}

std::optional<std::string> modelLine(std::string_view settings) {
    auto lines = TextLines::split(settings, '\n');
    auto at = topLevelModelLine(lines);
    if (!at) return std::nullopt;
    return lines[*at];
}

// Replaces, removes or inserts the top-level model line so that it equals `previous`, where no
// value means there was no such line. Without a line on either side the text comes back unchanged.
std::optional<std::string> restoreModel(std::string_view settings, const std::optional<std::string>& previous) {
    auto lines = TextLines::split(settings, '\n');
    auto at = topLevelModelLine(lines);
    if (at && previous) {
        lines[*at] = *previous;
    } else if (at) {
        std::string removed = lines[*at];
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*at));
        if (!UnicodeText::endsWith(trimmed(removed), ",")) {
            // It was the last property: the one before it must lose its comma.
            for (size_t i = *at; i-- > 0;) {
                if (trimmed(lines[i]).empty()) continue;
                // JSON allows no comma before a closing brace; when the line above is the opening
                // brace there is nothing to drop.
                if (!lines[i].empty() && lines[i].back() == ',') lines[i].pop_back();
                break;
            }
        }
    } else if (!previous) {
        return std::string(settings);
    } else {
        auto open = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return trimmed(l) == "{"; });
        if (open == lines.end()) return std::nullopt;
        std::string inserted = *previous;
        // The line goes in as the first property, so it needs a comma before those that follow.
        if (!UnicodeText::endsWith(inserted, ",")) inserted += ",";
        lines.insert(open + 1, inserted);
    }
    std::string text = TextLines::join(lines, "\n");
    // Line edits can leave a comma missing or left over, so a result that no longer parses is
    // refused rather than returned.
    if (!parsesAsJson(text)) return std::nullopt;
    return text;
}

}  // namespace vorn::SessionControls
