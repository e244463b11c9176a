#include "VornCore/config/TOML.h"

#include <locale.h>

#include <cctype>
#include <cstdlib>

#include "VornCore/text/UnicodeText.h"

namespace vorn::TOML {

namespace {

using Chars = std::vector<std::string_view>;

std::string join(const Chars& chars, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to && i < chars.size(); ++i) out.append(chars[i]);
    return out;
}

std::optional<int64_t> readInt(std::string_view text) {
    long long value = 0;
    if (!UnicodeText::parseInt64(text, value)) return std::nullopt;
    return static_cast<int64_t>(value);
}

// The characters to the right of a key line's first "=", read one value at a time.
class ValueScanner {
public:
    ValueScanner(const Chars& chars, size_t start, int line) : c_(chars), pos_(start), line_(line) {}

    Result<TOMLValue, ConfigError> value() {
        skipWS();
        if (atEnd()) return fail("missing value");
        if (is("\"")) return string();
        if (is("[")) return nested([this] { return array(); });
        if (is("{")) return nested([this] { return inlineTable(); });
        return bare();
    }

    void skipWS() {
        while (is(" ") || is("\t")) ++pos_;
    }

    bool atEnd() const { return pos_ >= c_.size(); }

private:
    bool is(std::string_view s) const { return pos_ < c_.size() && c_[pos_] == s; }

    unexpected<ConfigError> fail(std::string message) const { return unexpected(ConfigError{line_, std::move(message)}); }

    template <class F>
    Result<TOMLValue, ConfigError> nested(F read) {
        if (depth_ >= kMaxDepth) return fail("value nested too deeply");
        ++depth_;
        auto out = read();
        --depth_;
        return out;
    }

    Result<TOMLValue, ConfigError> string() {
        ++pos_;  // the opening quote
        std::string out;
        while (pos_ < c_.size()) {
            std::string_view ch = c_[pos_++];
            if (ch == "\"") return TOMLValue::ofString(std::move(out));
            if (ch == "\\") {
                if (pos_ >= c_.size()) break;
                std::string_view next = c_[pos_++];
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
        ++pos_;  // "["
        TOMLArray out;
        for (;;) {
            skipWS();
            if (atEnd()) return fail("unterminated array");
            if (is("]")) {
                ++pos_;
                return TOMLValue::ofArray(std::move(out));
            }
            auto element = value();
            if (!element) return unexpected(element.error());
            out.push_back(std::move(*element));
            skipWS();
            if (is(",")) ++pos_;
        }
    }

    Result<TOMLValue, ConfigError> inlineTable() {
        ++pos_;  // "{"
        TOMLTable out;
        for (;;) {
            skipWS();
            if (atEnd()) return fail("unterminated inline table");
            if (is("}")) {
                ++pos_;
                return TOMLValue::ofTable(std::move(out));
            }
            size_t start = pos_;
            while (pos_ < c_.size() && !is("=") && !is(" ") && !is("\t")) ++pos_;
            std::string key = join(c_, start, pos_);
            skipWS();
            if (!is("=")) return fail("expected = in inline table");
            ++pos_;
            key = std::string(trimQuotes(key));
            auto v = value();
            if (!v) return unexpected(v.error());
            out[key] = std::move(*v);
            skipWS();
            if (is(",")) ++pos_;
        }
    }

    Result<TOMLValue, ConfigError> bare() {
        size_t start = pos_;
        while (pos_ < c_.size() && !is(",") && !is("]") && !is("}")) ++pos_;
        std::string taken = join(c_, start, pos_);
        std::string_view text = UnicodeText::trimSpaces(taken);
        if (text == "true") return TOMLValue::ofBool(true);
        if (text == "false") return TOMLValue::ofBool(false);
        if (!text.empty()) {
            if (auto i = readInt(text)) return TOMLValue::ofInt(*i);
            if (auto d = readDouble(text)) return TOMLValue::ofDouble(*d);
        }
        return fail("unrecognised value '" + std::string(text) + "'");
    }

    const Chars& c_;
    size_t pos_;
    int line_;
    int depth_ = 0;
};

// Where the key lines of the current section go.
struct Section {
    enum class Kind { Root, Table, ArrayElement } kind = Kind::Root;
    std::string name;
};

bool startsWith(const Chars& c, std::string_view a, std::string_view b = {}) {
    if (b.empty()) return !c.empty() && c[0] == a;
    return c.size() >= 2 && c[0] == a && c[1] == b;
}

bool endsWith(const Chars& c, std::string_view a, std::string_view b = {}) {
    if (b.empty()) return !c.empty() && c.back() == a;
    return c.size() >= 2 && c[c.size() - 2] == a && c.back() == b;
}

bool holdsDot(const std::string& name) {
    for (auto ch : UnicodeText::graphemeClusters(name)) {
        if (ch == ".") return true;
    }
    return false;
}

// The header's name between `open` and `close` characters, or the refusal of an unusable name.
Result<std::string, ConfigError> headerName(const Chars& c, size_t open, size_t close, int line) {
    std::string name(UnicodeText::trimSpaces(join(c, open, c.size() - close)));
    if (name.empty() || holdsDot(name)) return unexpected(ConfigError{line, "unsupported table name '" + name + "'"});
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
    size_t begin = text.find_first_not_of("\"'");
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of("\"'") - begin + 1);
}

std::optional<double> readDouble(std::string_view text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (!cLocale) return std::nullopt;
    std::string copy(text);
    char* end = nullptr;
    double d = strtod_l(copy.c_str(), &end, cLocale);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return d;
}

std::string stripComment(std::string_view line) {
    std::string out;
    bool inString = false;
    bool escaped = false;
    for (auto ch : UnicodeText::graphemeClusters(line)) {
        if (escaped) {
            escaped = false;
        } else if (ch == "\\" && inString) {
            escaped = true;
        } else if (ch == "\"") {
            inString = !inString;
        } else if (ch == "#" && !inString) {
            break;
        }
        out.append(ch);
    }
    return out;
}

Result<TOMLTable, ConfigError> parse(std::string_view text) {
    TOMLTable root;
    Section section;
    int lineNumber = 0;
    size_t start = 0;
    for (;;) {
        size_t nl = text.find('\n', start);
        std::string_view raw = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        ++lineNumber;
        std::string stripped = stripComment(raw);
        std::string_view line = UnicodeText::trimSpaces(stripped);
        if (!line.empty()) {
            Chars c = UnicodeText::graphemeClusters(line);
            if (startsWith(c, "[", "[")) {
                if (!endsWith(c, "]", "]")) return unexpected(ConfigError{lineNumber, "unterminated [[table]]"});
                auto name = headerName(c, 2, 2, lineNumber);
                if (!name) return unexpected(name.error());
                TOMLValue& entry = root[*name];
                TOMLArray list = entry.arr() ? std::move(*entry.arr()) : TOMLArray{};
                list.push_back(TOMLValue::ofTable({}));
                entry = TOMLValue::ofArray(std::move(list));
                section = {Section::Kind::ArrayElement, *name};
            } else if (startsWith(c, "[")) {
                if (!endsWith(c, "]")) return unexpected(ConfigError{lineNumber, "unterminated [table]"});
                auto name = headerName(c, 1, 1, lineNumber);
                if (!name) return unexpected(name.error());
                auto it = root.find(*name);
                if (it == root.end()) it = root.emplace(*name, TOMLValue::ofTable({})).first;
                if (!it->second.tbl()) {
                    return unexpected(ConfigError{lineNumber, "'" + *name + "' is both a table and a value"});
                }
                section = {Section::Kind::Table, *name};
            } else {
                size_t eq = 0;
                while (eq < c.size() && c[eq] != "=") ++eq;
                if (eq == c.size()) return unexpected(ConfigError{lineNumber, "expected key = value"});
                std::string key(trimQuotes(UnicodeText::trimSpaces(join(c, 0, eq))));
                if (key.empty()) return unexpected(ConfigError{lineNumber, "empty key"});
                ValueScanner scanner(c, eq + 1, lineNumber);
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
