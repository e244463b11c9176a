/*
 * Turns configuration text into a root table in one forward pass, stopping at the first refusal.
 * parse() cuts the text at line feeds, strips comment and blanks, then treats each line left as an
 * array header, a table header or a key line. Headers create their entry in the root table and set
 * the current section; key lines go through ValueScanner and then store(), which puts the value
 * into that section. Brackets, quotes and "=" are compared as whole characters from
 * CharacterCursor, so a longer character that merely begins with one does not match.
 */
#include "VornCore/config/TOML.h"

#include <locale.h>

#include <cctype>
#include <cstdlib>

#include "VornCore/config/EchoedInput.h"
#include "VornCore/text/CharacterCursor.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::TOML {

namespace {

// The bytes between two character boundaries of the line.
std::string join(const CharacterCursor& chars, size_t from, size_t to) {
    std::string_view text = chars.text();
    if (from >= to || from >= text.size()) return {};
    return std::string(text.substr(from, to - from));
}

std::optional<int64_t> readInt(std::string_view text) {
    long long value = 0;
    if (!UnicodeText::parseInt64(text, value)) return std::nullopt;
    return static_cast<int64_t>(value);
}

// The characters to the right of a key line's first "=", read one value at a time. Positions are
// byte offsets of character boundaries.
class ValueScanner {
public:
    // Keeps a reference to the cursor, so the cursor must outlive the scanner; start must lie on a
    // character boundary.
    ValueScanner(const CharacterCursor& chars, size_t start, int line)
        : c_(chars), pos_(start), cur_(chars.at(start)), line_(line) {}

    Result<TOMLValue, ConfigError> value() {
        skipWS();
        if (atEnd()) return fail("missing value");
        if (is("\"")) return string();
        if (is("[")) return nested([this] { return array(); });
        if (is("{")) return nested([this] { return inlineTable(); });
        return bare();
    }

    void skipWS() {
        while (is(" ") || is("\t")) step();
    }

    bool atEnd() const { return cur_.empty(); }

private:
    bool is(std::string_view s) const { return !cur_.empty() && cur_ == s; }
    // Moves past the current character; returns it.
    std::string_view step() {
        std::string_view was = cur_;
        pos_ += cur_.size();
        cur_ = c_.at(pos_);
        return was;
    }

    unexpected<ConfigError> fail(std::string message) const { return unexpected(ConfigError{line_, std::move(message)}); }

    // Arrays and tables recurse through value(), so this bound keeps a long run of brackets from
    // exhausting the stack: 64 levels pass, and the 65th is refused at depth_ 64. Failures come
    // back as values, so the decrement runs for them too.
    template <class F>
    Result<TOMLValue, ConfigError> nested(F read) {
        if (depth_ >= kMaxDepth) return fail("value nested too deeply");
        ++depth_;
        auto out = read();
        --depth_;
        return out;
    }

    Result<TOMLValue, ConfigError> string() {
        step();  // the opening quote
        std::string out;
        while (!atEnd()) {
            std::string_view ch = step();
            if (ch == "\"") return TOMLValue::ofString(std::move(out));
            if (ch == "\\") {
                if (atEnd()) break;
                std::string_view next = step();
                if (next == "n") out.push_back('\n');
                else if (next == "t") out.push_back('\t');
                else out.append(next);
                continue;
            }
            out.append(ch);
        }
        return fail("unterminated string");
    }

    Result<TOMLValue, ConfigError> array() {
        step();  // "["
        TOMLArray out;
        for (;;) {
            skipWS();
            if (atEnd()) return fail("unterminated array");
            if (is("]")) {
                step();
                return TOMLValue::ofArray(std::move(out));
            }
            auto element = value();
            if (!element) return unexpected(element.error());
            out.push_back(std::move(*element));
            skipWS();
            // The comma is skipped only if present, so [1, 2,] ends cleanly with two elements.
            if (is(",")) step();
        }
    }

    Result<TOMLValue, ConfigError> inlineTable() {
        step();  // "{"
        TOMLTable out;
        for (;;) {
            skipWS();
            if (atEnd()) return fail("unterminated inline table");
            if (is("}")) {
                step();
                return TOMLValue::ofTable(std::move(out));
            }
            // The key runs to the first blank or "=", so { a b = 1 } is refused: after a, the scan
            // finds b where it expects "=".
            size_t start = pos_;
            while (!atEnd() && !is("=") && !is(" ") && !is("\t")) step();
            std::string key = join(c_, start, pos_);
            skipWS();
            if (!is("=")) return fail("expected = in inline table");
            step();
            key = std::string(trimQuotes(key));
            auto v = value();
            if (!v) return unexpected(v.error());
            out[key] = std::move(*v);
            skipWS();
            if (is(",")) step();
        }
    }

    // Takes characters up to a comma or closing bracket even outside an array, so a = 1, 2 reads 1
    // and parse() then refuses the rest as trailing characters.
    Result<TOMLValue, ConfigError> bare() {
        size_t start = pos_;
        while (!atEnd() && !is(",") && !is("]") && !is("}")) step();
        std::string taken = join(c_, start, pos_);
        std::string_view text = UnicodeText::trimSpaces(taken);
        if (text == "true") return TOMLValue::ofBool(true);
        if (text == "false") return TOMLValue::ofBool(false);
        if (!text.empty()) {
            // Integers are tried first, so 5 stays an integer while 5.0 falls through to the
            // floating-point reader.
            if (auto i = readInt(text)) return TOMLValue::ofInt(*i);
            if (auto d = readDouble(text)) return TOMLValue::ofDouble(*d);
        }
        return fail("unrecognised value '" + echoedInput(text) + "'");
    }

    const CharacterCursor& c_;
    size_t pos_;
    std::string_view cur_;  // the character at pos_, empty at the end
    int line_;
    int depth_ = 0;
};

// Where the key lines of the current section go.
struct Section {
    // The section is kept by name rather than by pointer, so store() looks the target up again for
    // each key and nothing dangles when an array is rebuilt.
    enum class Kind { Root, Table, ArrayElement } kind = Kind::Root;
    std::string name;
};

// Whether the line starts with the characters `a` (and `b`); a line of one character "[" does not
// start with "[", "[" and does not end with "]", "]".
bool startsWith(const CharacterCursor& c, std::string_view a, std::string_view b = {}) {
    std::string_view first = c.at(0);
    if (b.empty()) return !first.empty() && first == a;
    return !first.empty() && first == a && c.at(first.size()) == b;
}

bool endsWith(const CharacterCursor& c, std::string_view a, std::string_view b = {}) {
    const size_t end = c.text().size();
    std::string_view last = c.before(end);
    if (b.empty()) return !last.empty() && last == a;
    // Two characters: the last is `b`, the one before it `a`.
    return !last.empty() && last == b && c.before(end - last.size()) == a;
}

bool holdsDot(const std::string& name) {
    CharacterCursor c(name);
    for (size_t at = 0; at < name.size(); at = c.next(at)) {
        if (c.at(at) == ".") return true;
    }
    return false;
}

// The header's name between `open` characters at the start and `close` characters at the end, or
// the refusal of an unusable name.
Result<std::string, ConfigError> headerName(const CharacterCursor& c, size_t open, size_t close, int line) {
    // Steps inward by characters, so [ theme ] gives theme after trimming. For [] both ends meet
    // at 1, join() returns nothing and the empty name is refused.
    size_t from = 0, to = c.text().size();
    for (size_t i = 0; i < open; ++i) from = c.next(from);
    for (size_t i = 0; i < close; ++i) to = c.previous(to);
    std::string name(UnicodeText::trimSpaces(join(c, from, to)));
    if (name.empty() || holdsDot(name))
        return unexpected(ConfigError{line, "unsupported table name '" + echoedInput(name) + "'"});
    return name;
}

Result<void, ConfigError> store(TOMLTable& root, const Section& section, const std::string& key, TOMLValue value,
                                int line) {
    switch (section.kind) {
    case Section::Kind::Root:
        root[key] = std::move(value);
        return {};
    case Section::Kind::Table: {
        auto it = root.find(section.name);
        TOMLTable* table = it == root.end() ? nullptr : it->second.tbl();
        // parse() creates the entry before it makes the section current, so a missing one here
        // means the two have fallen out of step.
        if (!table) return unexpected(ConfigError{line, "internal"});
        (*table)[key] = std::move(value);
        return {};
    }
    case Section::Kind::ArrayElement: {
        auto it = root.find(section.name);
        TOMLArray* array = it == root.end() ? nullptr : it->second.arr();
        TOMLTable* element = array && !array->empty() ? array->back().tbl() : nullptr;
        if (!element) return unexpected(ConfigError{line, "internal"});
        (*element)[key] = std::move(value);
        return {};
    }
    }
    return unexpected(ConfigError{line, "internal"});
}

}  // namespace

std::string_view trimQuotes(std::string_view text) {
    // The ends are trimmed independently and need not match; text made of quotes alone gives an
    // empty view.
    size_t begin = text.find_first_not_of("\"'");
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of("\"'") - begin + 1);
}

std::optional<double> readDouble(std::string_view text) {
    // strtod_l would skip leading blanks itself, so they are refused up front.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
    // Created once and kept for the life of the process. The fixed locale makes "." the decimal
    // point whatever the user's settings are.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (!cLocale) return std::nullopt;
    std::string copy(text);
    char* end = nullptr;
    double d = strtod_l(copy.c_str(), &end, cLocale);
    // The whole text must be consumed: 1.5x stops at x and is refused. A value out of range such
    // as 1e999 passes as infinity.
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return d;
}

std::string stripComment(std::string_view line) {
    bool inString = false;
    bool escaped = false;
    CharacterCursor chars(line);
    size_t at = 0;
    for (; at < line.size(); at = chars.next(at)) {
        std::string_view ch = chars.at(at);
        // In name = "a \" # b" # c the escaped quote does not close the string, so the first #
        // stays and the text is cut at the second.
        if (escaped) {
            escaped = false;
        } else if (ch == "\\" && inString) {
            escaped = true;
        } else if (ch == "\"") {
            inString = !inString;
        } else if (ch == "#" && !inString) {
            break;
        }
    }
    return std::string(line.substr(0, at));
}

Result<TOMLTable, ConfigError> parse(std::string_view text) {
    TOMLTable root;
    Section section;
    int lineNumber = 0;
    size_t start = 0;
    for (;;) {
        // A final line feed yields one more empty line, which is counted but otherwise skipped.
        size_t nl = text.find('\n', start);
        std::string_view raw = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        ++lineNumber;
        // line and c are views into this copy, so nothing that outlives the iteration may keep
        // them; names and keys are copied into strings.
        std::string stripped = stripComment(raw);
        std::string_view line = UnicodeText::trimSpaces(stripped);
        if (!line.empty()) {
            CharacterCursor c(line);
            // The double bracket is tested first, because a [[name]] line also starts with a
            // single one. A line such as [[a] is refused here instead of being read as a table.
            if (startsWith(c, "[", "[")) {
                if (!endsWith(c, "]", "]")) return unexpected(ConfigError{lineNumber, "unterminated [[table]]"});
                auto name = headerName(c, 2, 2, lineNumber);
                if (!name) return unexpected(name.error());
                TOMLValue& entry = root[*name];
                // Moves the earlier blocks out, adds an empty table and puts the list back, so a
                // second [[panel]] gives two elements and the new one is last, where store()
                // looks.
                TOMLArray list = entry.arr() ? std::move(*entry.arr()) : TOMLArray{};
                list.push_back(TOMLValue::ofTable({}));
                entry = TOMLValue::ofArray(std::move(list));
                section = {Section::Kind::ArrayElement, *name};
            } else if (startsWith(c, "[")) {
                if (!endsWith(c, "]")) return unexpected(ConfigError{lineNumber, "unterminated [table]"});
                auto name = headerName(c, 1, 1, lineNumber);
                if (!name) return unexpected(name.error());
                // A repeated [gaps] finds its first table and goes on filling it.
                auto it = root.find(*name);
                if (it == root.end()) it = root.emplace(*name, TOMLValue::ofTable({})).first;
                if (!it->second.tbl()) {
                    return unexpected(
                        ConfigError{lineNumber, "'" + echoedInput(*name) + "' is both a table and a value"});
                }
                section = {Section::Kind::Table, *name};
            } else {
                // The first "=" splits the line, so a value such as "x?a=b" keeps its own.
                size_t eq = 0;
                while (eq < line.size() && c.at(eq) != "=") eq = c.next(eq);
                if (eq == line.size()) return unexpected(ConfigError{lineNumber, "expected key = value"});
                std::string key(trimQuotes(UnicodeText::trimSpaces(join(c, 0, eq))));
                if (key.empty()) return unexpected(ConfigError{lineNumber, "empty key"});
                ValueScanner scanner(c, c.next(eq), lineNumber);
                auto value = scanner.value();
                if (!value) return unexpected(value.error());
                scanner.skipWS();
                if (!scanner.atEnd()) return unexpected(ConfigError{lineNumber, "trailing characters after value"});
                auto stored = store(root, section, key, std::move(*value), lineNumber);
                if (!stored) return unexpected(stored.error());
            }
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return root;
}

}  // namespace vorn::TOML
