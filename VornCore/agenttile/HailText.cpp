/*
 * Cleans what the user typed, classifies it as chat, slash command or shell command, and works out
 * whether it should be confirmed before it goes out. `prepare` does the analysis once and stores
 * it in a `Prepared`; `needsConfirm`, `reason` and `badge` only read those fields. Shell text gets
 * the extra passes: splitting into commands, a search for an unclosed quote or bracket, and a
 * match against risky patterns.
 */
#include "VornCore/agenttile/HailText.h"

#include "VornCore/text/IcuRegex.h"
#include "VornCore/text/TextLines.h"
#include "VornCore/text/UnicodeText.h"

#include <array>
#include <utility>

namespace vorn::HailText {
namespace {

// Encodes one scalar as UTF-8, the lead byte carrying the top bits and each further byte six more.
// U+00E9 becomes 0xC3 0xA9.
void appendScalar(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Drops control characters and whole escape sequences; each dropped sequence counts once.
std::string clean(std::string_view typed, std::int64_t& removed) {
    // Decoding first lets the scan test whole characters; a continuation byte in the range 0x80 to
    // 0x9F would otherwise look like a control character.
    std::vector<char32_t> scalars;
    scalars.reserve(typed.size());
    for (std::size_t i = 0; i < typed.size();) scalars.push_back(UnicodeText::next(typed, i));
    std::string out;
    out.reserve(typed.size());
    const std::size_t n = scalars.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char32_t c = scalars[i];
        if (c == 0x1B) {
            ++removed;
            if (i + 1 >= n) break;
            const char32_t kind = scalars[i + 1];
            if (kind == U']') {
                // Operating-system command: up to BEL or ESC "\"; unterminated, it swallows the rest.
                std::size_t j = i + 2;
                for (; j < n; ++j) {
                    if (scalars[j] == 0x07) break;
                    if (scalars[j] == 0x1B && j + 1 < n && scalars[j + 1] == U'\\') {
                        ++j;
                        break;
                    }
                }
                // Returning here keeps what was gathered before the sequence.
                if (j >= n) return out;
                i = j;
            } else if (kind == U'[') {
                // Starts after the bracket, since "[" is itself in the range of closing
                // characters. "a", ESC "[31m", "b" comes out as "ab" with one removal.
                std::size_t j = i + 2;
                while (j < n && !(scalars[j] >= 0x40 && scalars[j] <= 0x7E)) ++j;
                if (j >= n) return out;
                i = j;
            } else {
                // Any other escape takes the single character after it along.
                i += 1;
            }
            continue;
        }
        // A carriage return is dropped and counted here, so CR LF arrives as a plain line feed
        // with one removal.
        if (isControl(c)) {
            ++removed;
            continue;
        }
        appendScalar(out, c);
    }
    return out;
}

bool isNewline(char32_t c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Every piece between newline characters, empty ones kept; CR LF counts as one break.
std::vector<std::string> splitNewlines(std::string_view text) {
    // Starting with one piece means n breaks give n + 1 pieces, and empty text gives one empty
    // piece.
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t c = UnicodeText::next(text, i);
        if (isNewline(c)) {
            if (c == 0x0D && i < text.size() && text[i] == '\n') ++i;
            pieces.emplace_back();
        } else {
            pieces.back().append(text.substr(start, i - start));
        }
    }
    return pieces;
}

// ASCII is enough, as it is applied to the names in the risk table.
std::string upperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    return TextLines::join(parts, separator);
}

}  // namespace

bool isControl(char32_t c) {
    // Tab and line feed are the exceptions, because prompts may contain both; DEL and the C1 range
    // count as controls.
    return (c < 0x20 && c != 0x09 && c != 0x0A) || (c >= 0x7F && c <= 0x9F);
}

std::vector<std::string> shellCommands(std::string_view text) {
    const auto clusters = UnicodeText::graphemeClusters(text);
    // The first character is dropped unseen as the "!" prefix, so callers must pass the text with
    // it.
    const std::string_view rest = clusters.empty() ? std::string_view() : text.substr(clusters.front().size());
    std::vector<std::string> commands;
    std::string pending;
    for (const std::string& line : splitNewlines(rest)) {
        // A trailing backslash joins the next line on with one space: "!make \" followed by "test"
        // gives the single command "make test".
        if (!line.empty() && line.back() == '\\') {
            pending += UnicodeText::trimSpaces(std::string_view(line).substr(0, line.size() - 1));
            pending += ' ';
        } else {
            pending += line;
            commands.emplace_back(UnicodeText::trimSpaces(pending));
            pending.clear();
        }
    }
    // Text ending in a continuation still yields its last command.
    if (!pending.empty()) commands.emplace_back(UnicodeText::trimSpaces(pending));
    // Blank lines are no commands, so there can be fewer commands than lines.
    std::erase_if(commands, [](const std::string& c) { return c.empty(); });
    return commands;
}

// Walks the text with a stack of open quotes and brackets, whose top decides which characters
// matter. This is a light reading of shell syntax, not a full parser.
std::optional<std::string> firstUnclosed(std::string_view text) {
    const auto chars = UnicodeText::graphemeClusters(text);
    std::vector<std::string_view> stack;
    const auto top = [&]() -> std::string_view { return stack.empty() ? std::string_view() : stack.back(); };
    const auto at = [&](std::size_t i) -> std::string_view { return i < chars.size() ? chars[i] : std::string_view(); };
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const std::string_view c = chars[i];
        // Inside single quotes a backslash is an ordinary character, so this test must come before
        // the escape rule.
        if (top() == "'") {
            if (c == "'") stack.pop_back();
            continue;
        }
        if (c == "\\") {
            ++i;
            continue;
        }
        // Double quotes and backticks hide everything but their own closer, escapes and "$(". Once
        // "$(" is on top the general rules apply again, so a quote inside it opens a string of its
        // own.
        if (top() == "\"" || top() == "`") {
            if (c == top()) stack.pop_back();
            else if (c == "$" && at(i + 1) == "(") {
                stack.push_back("$(");
                ++i;
            }
            continue;
        }
        if (c == "'" || c == "\"" || c == "`") {
            stack.push_back(c);
        } else if (c == "$" && at(i + 1) == "(") {
            stack.push_back("$(");
            ++i;
        } else if (c == "(" || c == "{") {
            stack.push_back(c);
        } else if (c == ")") {
            // A closer that does not match the top is ignored and leaves the stack as it is.
            if (top() == "(" || top() == "$(") stack.pop_back();
        } else if (c == "}") {
            if (top() == "{") stack.pop_back();
        } else if (c == "#" && (i == 0 || chars[i - 1] == " ")) {
            while (i < chars.size() && chars[i] != "\n") ++i;
        }
    }
    if (stack.empty()) return std::nullopt;
    // The bottom of the stack is the outermost opener: for `echo "$(ls` the answer is the double
    // quote, not "$(".
    return std::string(stack.front());
}

std::vector<std::string> risks(std::string_view text) {
    struct Risk {
        const char* name;
        IcuRegex pattern;
    };
    // The patterns are built on the first call and reused. Table order is also the order in which
    // the names are reported.
    static const std::array<Risk, 8> table{{
        {"rm -rf", IcuRegex(R"(\brm\s+(-[a-zA-Z]*r[a-zA-Z]*f|-[a-zA-Z]*f[a-zA-Z]*r|-r\s+-f|-f\s+-r|--recursive\s+--force|--force\s+--recursive))")},
        {"sudo", IcuRegex(R"((^|[;&|]\s*|\s)sudo\b)")},
        {"curl | sh", IcuRegex(R"(\b(curl|wget)\b[^|\n]*\|\s*(sudo\s+)?(ba|z|da)?sh\b)")},
        {"force push", IcuRegex(R"(\bgit\s+push\b[^\n]*(\s--force(-with-lease)?\b|\s-f\b))")},
        {"hard reset", IcuRegex(R"(\bgit\s+(reset\s+--hard|clean\s+-[a-zA-Z]*f))")},
        {"disk write", IcuRegex(R"(\b(dd\s+[^\n]*of=/dev/|mkfs(\.\w+)?\b|diskutil\s+(erase|zero|partition)))")},
        {"chmod 777", IcuRegex(R"(\bchmod\s+(-R\s+)?0?777\b)")},
        {"kill all", IcuRegex(R"(\b(killall|pkill\s+-9|kill\s+-9\s+-1)\b)")},
    }};
    std::vector<std::string> found;
    // A search that runs out of time counts as a match: the user is asked once more rather than a
    // risky command going out unchecked.
    for (const Risk& risk : table)
        if (risk.pattern.containsWithin(text, IcuRegex::outsideTextLimit).value_or(true)) found.emplace_back(risk.name);
    return found;
}

Prepared prepare(std::string_view typed) {
    Prepared p;
    // Cleaning comes before classification, so a control sequence ahead of "!" or "/" cannot hide
    // the prefix.
    const std::string cleaned = clean(typed, p.removed);
    p.text = std::string(UnicodeText::trimWhite(cleaned));
    p.kind = p.text.starts_with('!') ? Kind::shell : p.text.starts_with('/') ? Kind::slash : Kind::chat;
    // Empty text would split into one piece, so its count is set to 0 here.
    p.lines = p.text.empty() ? 0 : static_cast<std::int64_t>(splitNewlines(p.text).size());
    if (p.kind == Kind::shell) {
        p.commands = shellCommands(p.text);
        // Drops the "!" so that it is not read as part of the command.
        p.unclosed = firstUnclosed(std::string_view(p.text).substr(1));
        // The joined commands are searched, not the typed lines, so "rm \" continued by "-rf x" is
        // still found as "rm -rf".
        p.risks = risks(join(p.commands, "\n"));
    } else {
        p.commands = {p.text};
    }
    return p;
}

bool Prepared::needsConfirm() const {
    // For slash commands only the line count can matter, as the other two are filled for shell
    // text alone. Removed characters do not ask for confirmation; they show in the badge.
    return kind != Kind::chat && (lines > 1 || unclosed || !risks.empty());
}

// Tests the same conditions as `needsConfirm`, so there is a reason exactly when confirmation is
// needed. A condition added to one must be added to the other.
std::optional<std::string> Prepared::reason() const {
    if (kind == Kind::chat) return std::nullopt;
    std::vector<std::string> parts;
    if (unclosed) parts.push_back("UNCLOSED " + *unclosed + " — THE SHELL WOULD WAIT FOR MORE");
    if (!risks.empty()) parts.push_back("RISKY: " + upperAscii(join(risks, ", ")));
    if (lines > 1) {
        if (kind == Kind::shell && commands.size() == 1) {
            parts.push_back("THESE LINES JOIN INTO ONE COMMAND: " + commands.front());
        } else {
            // Shell text is counted in commands after joining, slash text in typed lines: "!a", "b
            // \", "c" spans three lines but counts 2.
            const auto count = kind == Kind::shell ? static_cast<std::int64_t>(commands.size()) : lines;
            parts.push_back(std::string("THIS ") + (kind == Kind::shell ? "!" : "/") + " COMMAND HAS " +
                            std::to_string(count) + " LINES — EACH WOULD RUN");
        }
    }
    if (parts.empty()) return std::nullopt;
    return join(parts, " · ");
}

std::optional<Badge> Prepared::badge() const {
    std::vector<std::string> parts;
    if (kind == Kind::shell) parts.emplace_back("CMD");
    if (kind == Kind::slash) parts.emplace_back("SLASH");
    if (kind != Kind::chat && lines > 1)
        parts.push_back(kind == Kind::shell && commands.size() == 1 ? "JOINED" : std::to_string(lines) + " LINES");
    if (unclosed) parts.push_back("UNCLOSED " + *unclosed);
    if (!risks.empty()) parts.emplace_back("RISKY");
    // The figure counts removals, not characters: a whole colour sequence adds one.
    if (removed > 0) parts.push_back(std::to_string(removed) + " HIDDEN");
    if (parts.empty()) return std::nullopt;
    // Chat text warns only about removed characters. A plain "!ls" gets the badge "CMD" without a
    // warning.
    const bool warn =
        kind == Kind::chat ? removed > 0 : (unclosed || removed > 0 || lines > 1 || !risks.empty());
    return Badge{join(parts, " · "), warn};
}

}  // namespace vorn::HailText
