/*
 * Gathers slash commands from two kinds of text and looks them up by what was typed. builtins
 * scans a program's text for command records, and record turns each match into a command or
 * rejects it, using list, field and quoted to pull out values. fromMarkdown makes one command from
 * a file's front matter and text. match then filters and orders whatever list the caller passes.
 * The only state kept between calls is the compiled matcher, one per thread.
 */
#include "VornCore/transcripts/SlashCatalog.h"

#include <algorithm>
#include <map>
#include <memory>

#include <unicode/regex.h>
#include <unicode/utext.h>

#include "VornCore/text/UnicodeText.h"

namespace vorn::SlashCatalog {
namespace U = UnicodeText;
namespace {

// Group 1 is a name of 2 to 31 characters, group 2 the text after it. The second group stops
// before the first closing brace or newline, or after 400 characters, so it may end in the middle
// of a value. A change to these bounds must be carried into recordWindow.
constexpr const char* recordPattern = "name:\"([a-z][a-z0-9:-]{1,30})\",([^}\\n]{0,400})";
// Must stay the literal beginning of recordPattern, since builtins tries the expression only where
// this text occurs.
constexpr std::string_view recordStart = "name:\"";
// A record is at most: the key (6 bytes), a name of 31 ASCII characters, `",` and 400 characters of
// at most 4 bytes each. A window of this size around a candidate always holds a whole match.
constexpr std::size_t recordWindow = 6 + 31 + 2 + 400 * 4 + 64;

// Reads a quoted value from `text` (which starts just after the opening quote): a backslash makes
// the next character literal, an unescaped quote ends it. Nothing when the text ends first.
std::optional<std::string> quoted(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            // A backslash with nothing after it means the text was cut short, so there is no
            // value.
            if (++i >= text.size()) return std::nullopt;
            out += text[i];
        } else if (c == '"') {
            return out;
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

// Repeats both trims until a pass changes nothing, because taking off quotes can uncover spaces
// and the reverse: "' x '" loses its quotes in the first pass and its spaces in the second.
std::string_view trimQuotesAndSpaces(std::string_view s) {
    while (true) {
        std::string_view before = s;
        s = U::trimSpaces(s);
        while (!s.empty() && (s.front() == '"' || s.front() == '\'')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == '"' || s.back() == '\'')) s.remove_suffix(1);
        if (s == before) return s;
    }
}

// Gives nothing for a hidden command (`!0` is JavaScript for true) or one whose description is
// missing, empty or cut off before its closing quote.
std::optional<SlashCommand> record(std::string name, std::string_view body) {
    if (U::contains(body, "isHidden:!0")) return std::nullopt;
    static constexpr std::string_view key = "description:\"";
    std::size_t at = body.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    auto description = quoted(body.substr(at + key.size()));
    if (!description || description->empty()) return std::nullopt;
    SlashCommand c;
    c.name = std::move(name);
    c.description = std::move(*description);
    c.aliases = list(body, "aliases");
    c.picker = U::contains(body, "type:\"local-jsx\"") || U::contains(body, "ink:!0");
    c.argumentHint = field(body, "argumentHint");
    c.source = "claude";
    return c;
}

// Scores how much a record tells, to choose between records of the same name. A hint, two aliases,
// a picker and an 85-character description give 2 + 2 + 1 + 2 = 7.
std::size_t weight(const SlashCommand& c) {
    return (c.argumentHint ? 2 : 0) + c.aliases.size() + (c.picker ? 1 : 0) + U::characterCount(c.description) / 40;
}

// The compiled record pattern, made once per thread.
icu::RegexMatcher* recordMatcher() {
    // A matcher holds the state of its current match, so threads cannot share one. If the pattern
    // fails to compile this stays null, and builtins returns an empty list.
    thread_local std::unique_ptr<icu::RegexMatcher> matcher = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> m(new icu::RegexMatcher(icu::UnicodeString(recordPattern, ""), 0, status));
        if (U_FAILURE(status)) m.reset();
        return m;
    }();
    return matcher.get();
}

}  // namespace

// Takes the text between the first `key:[` and the next `]`, so aliases:["a","b"] gives a and b.
// Values must hold no comma or closing bracket. A list that is never closed, as in a body cut at
// its limit, gives nothing rather than a part.
std::vector<std::string> list(std::string_view body, std::string_view key) {
    std::string open = std::string(key) + ":[";
    std::size_t at = body.find(open);
    if (at == std::string_view::npos) return {};
    std::size_t start = at + open.size();
    std::size_t end = body.find(']', start);
    if (end == std::string_view::npos) return {};
    std::vector<std::string> out;
    for (std::string_view piece : U::split(body.substr(start, end - start), ',', false)) {
        while (!piece.empty() && (piece.front() == '"' || piece.front() == ' ')) piece.remove_prefix(1);
        while (!piece.empty() && (piece.back() == '"' || piece.back() == ' ')) piece.remove_suffix(1);
        if (!piece.empty()) out.emplace_back(piece);
    }
    return out;
}

std::optional<std::string> field(std::string_view body, std::string_view key) {
    std::string open = std::string(key) + ":\"";
    std::size_t at = body.find(open);
    if (at == std::string_view::npos) return std::nullopt;
    return quoted(body.substr(at + open.size()));
}

std::vector<SlashCommand> builtins(std::string_view strings) {
    icu::RegexMatcher* matcher = recordMatcher();
    if (!matcher) return {};
    // Keyed by name, which leaves one command per name and returns them in name order.
    std::map<std::string, SlashCommand> kept;
    // The pattern begins with a literal key, so every match begins at one of its occurrences: find
    // those with a plain search and run the expression only there, over a bounded window of the
    // UTF-8 text (no conversion of the whole program text). Matches do not overlap.
    UText text = UTEXT_INITIALIZER;
    std::size_t from = 0;
    while (true) {
        std::size_t at = strings.find(recordStart, from);
        if (at == std::string_view::npos) break;
        std::string_view window = strings.substr(at, recordWindow);
        UErrorCode status = U_ZERO_ERROR;
        utext_openUTF8(&text, window.data(), static_cast<int64_t>(window.size()), &status);
        matcher->reset(&text);
        // lookingAt ties the match to the window's start but does not ask it to fill the window.
        if (U_FAILURE(status) || !matcher->lookingAt(status) || U_FAILURE(status)) {
            // No record here, so the search resumes one byte on and can still find a later key
            // within this window.
            from = at + 1;
            continue;
        }
        auto slice = [&](int group) {
            // Offsets over a UTF-8 UText are byte positions, so they cut the window directly.
            int64_t s = matcher->start64(group, status), e = matcher->end64(group, status);
            return window.substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s));
        };
        std::string name(slice(1));
        std::string_view body = slice(2);
        // Moves past the whole match before the record is judged, so a rejected one is not scanned
        // again.
        from = at + static_cast<std::size_t>(matcher->end64(status));
        auto command = record(name, body);
        if (!command) continue;
        auto held = kept.find(command->name);
        if (held == kept.end()) kept.emplace(command->name, std::move(*command));
        else if (weight(*command) > weight(held->second)) held->second = std::move(*command);
    }
    // The matcher outlives this call, so it is turned away from the caller's text before that text
    // is closed.
    matcher->reset(icu::UnicodeString());
    utext_close(&text);
    std::vector<SlashCommand> out;
    out.reserve(kept.size());
    for (auto& [name, command] : kept) out.push_back(std::move(command));
    return out;
}

// Front matter counts only when the first line is `---`, and it runs to the next `---` or the end.
// Keys must start their line, and the last of a repeated key wins, except that an empty name
// leaves the earlier one standing.
SlashCommand fromMarkdown(std::string_view content, std::string_view fallbackName, std::string_view source) {
    SlashCommand c;
    c.name = std::string(fallbackName);
    c.source = std::string(source);
    auto lines = U::split(content, '\n', true);
    if (!lines.empty() && U::trimSpaces(lines[0]) == "---") {
        for (std::size_t i = 1; i < lines.size() && U::trimSpaces(lines[i]) != "---"; ++i) {
            std::string_view line = lines[i];
            if (U::startsWith(line, "name:")) {
                std::string_view v = trimQuotesAndSpaces(line.substr(5));
                if (!v.empty()) c.name = std::string(v);
            } else if (U::startsWith(line, "description:")) {
                c.description = std::string(trimQuotesAndSpaces(line.substr(12)));
            } else if (U::startsWith(line, "argument-hint:")) {
                c.argumentHint = std::string(trimQuotesAndSpaces(line.substr(14)));
            }
        }
    }
    if (c.description.empty()) {
        for (std::string_view line : lines) {
            std::string_view t = U::trimSpaces(line);
            if (t.empty() || t == "---" || U::startsWith(t, "#")) continue;
            c.description = std::string(line);
            break;
        }
    }
    // The limit of 160 characters holds for a description from either source.
    c.description = std::string(U::characterPrefix(c.description, 160));
    return c;
}

// Fills the result in three passes: names that start with the typed text, then aliases that do,
// then names that contain it. For "co", compact comes before encode whatever their order in the
// list; within a pass the list's order stays. Nothing typed gives the first `limit` commands.
std::vector<SlashCommand> match(std::string_view typed, const std::vector<SlashCommand>& commands, std::size_t limit) {
    const std::string text = U::lower(typed);
    std::vector<SlashCommand> out;
    if (text.empty()) {
        for (std::size_t i = 0; i < commands.size() && out.size() < limit; ++i) out.push_back(commands[i]);
        return out;
    }
    // Marks commands already given, so one that fits several passes appears once, at its best
    // rank.
    std::vector<bool> taken(commands.size(), false);
    auto group = [&](auto test) {
        for (std::size_t i = 0; i < commands.size() && out.size() < limit; ++i) {
            if (taken[i] || !test(commands[i])) continue;
            taken[i] = true;
            out.push_back(commands[i]);
        }
    };
    group([&](const SlashCommand& c) { return U::startsWith(c.name, text); });
    group([&](const SlashCommand& c) {
        return std::any_of(c.aliases.begin(), c.aliases.end(), [&](const std::string& a) { return U::startsWith(a, text); });
    });
    group([&](const SlashCommand& c) { return U::contains(c.name, text); });
    return out;
}

}  // namespace vorn::SlashCatalog
