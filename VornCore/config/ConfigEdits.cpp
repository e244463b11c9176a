/*
 * Edits the configuration as lines of text instead of parsing and rewriting it, so comments, blank
 * lines and order survive outside the lines an edit touches. setKey(), removeBlocks() and
 * setRule() split the text, change the lines and join them again; appendPanel() just adds text at
 * the end. Values arrive already written as TOML and are inserted as they are.
 */
#include "VornCore/config/ConfigEdits.h"

#include "VornCore/config/TOML.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::ConfigEdits {

namespace {

std::string_view trimmed(std::string_view line) { return UnicodeText::trimSpaces(line); }

bool isHeader(std::string_view line) {
    auto t = trimmed(line);
    // Only the first character counts, so "[theme]" and "[[rule]]" both end the section before
    // them.
    return !t.empty() && t[0] == '[';
}

// A line that carries a setting (not blank, not a comment).
bool isKeyLine(std::string_view line) {
    auto t = trimmed(line);
    return !t.empty() && t[0] != '#';
}

// Whether the line assigns `key` the string `value`.
bool assigns(std::string_view line, const std::string& key, const std::string& value) {
    // Comparing keys first avoids parsing lines that cannot match. The line is then parsed as a
    // small document of its own, so the value is compared without its quotes.
    if (keyOf(line) != key) return false;
    auto parsed = TOML::parse(line);
    if (!parsed || parsed->size() != 1) return false;
    return parsed->begin()->second.str() == value;
}

}  // namespace

// Keeps the empty piece after a final line feed: "a\n" gives "a" and "", from which joinLines()
// rebuilds the same text.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            return lines;
        }
        lines.emplace_back(text.substr(start, nl - start));
        start = nl + 1;
    }
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += lines[i];
    }
    return out;
}

std::string keyOf(std::string_view line) {
    // The comment goes first, so an equals sign inside it cannot make the line look like a
    // setting.
    std::string stripped = TOML::stripComment(line);
    auto t = trimmed(stripped);
    if (t.empty() || t[0] == '[') return {};
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return {};
    return std::string(TOML::trimQuotes(trimmed(t.substr(0, eq))));
}

std::string setKey(std::string_view text, const std::string& section, const std::string& key, const std::string& raw) {
    auto lines = splitLines(text);
    const std::string header = "[" + section + "]";
    const std::string line = key + " = " + raw;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (trimmed(lines[i]) != header) continue;
        size_t j = i + 1;
        // Stopping at the next header leaves the same key in other sections alone.
        for (; j < lines.size() && !isHeader(lines[j]); ++j) {
            if (keyOf(lines[j]) == key) {
                lines[j] = line;
                return joinLines(lines);
            }
        }
        // A new key goes directly under the header, which keeps it inside the section whatever
        // follows.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, line);
        return joinLines(lines);
    }
    // Reached only when there is no [theme] section. A top-level "theme = ..." before the first
    // header then holds the name and is updated in place.
    if (section == "theme" && key == "name") {
        for (size_t i = 0; i < lines.size() && !isHeader(lines[i]); ++i) {
            if (keyOf(lines[i]) == "theme") {
                lines[i] = "theme = " + raw;
                return joinLines(lines);
            }
        }
    }
    lines.insert(lines.end(), {"", header, line});
    return joinLines(lines);
}

// Drops every block under `header` in which some line assigns `key` the given value, and copies
// the rest unchanged.
std::string removeBlocks(std::string_view text, const std::string& header, const std::string& key,
                         const std::string& value) {
    auto lines = splitLines(text);
    std::vector<std::string> out;
    size_t i = 0;
    while (i < lines.size()) {
        if (trimmed(lines[i]) != header) {
            out.push_back(lines[i++]);
            continue;
        }
        size_t end = i + 1;
        while (end < lines.size() && !isHeader(lines[end])) ++end;
        // Marks the last setting of the block. Blank lines and comments after it are kept on
        // removal, since they may belong to the next block.
        size_t lastKey = i;
        bool names = false;
        for (size_t j = i + 1; j < end; ++j) {
            if (isKeyLine(lines[j])) lastKey = j;
            names = names || assigns(lines[j], key, value);
        }
        if (!names) {
            for (; i < end; ++i) out.push_back(lines[i]);
            continue;
        }
        for (size_t j = lastKey + 1; j < end; ++j) out.push_back(lines[j]);
        i = end;
    }
    return joinLines(out);
}

std::string appendPanel(std::string_view text, const std::string& quotedName, const std::string& quotedUrl) {
    return std::string(text) + "\n[[panel]]\nname = " + quotedName + "\nurl = " + quotedUrl + "\n";
}

// Removes earlier rules for the bundle before adding the new one at the end, so repeated calls do
// not pile up. The plain name serves the comparison, the quoted one is written.
std::string setRule(std::string_view text, const std::string& bundle, const std::string& quotedBundle,
                    const std::string& quotedAction) {
    auto lines = splitLines(removeBlocks(text, "[[rule]]", "bundle", bundle));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    // The last empty line makes the joined text end in a line feed.
    lines.insert(lines.end(), {"", "[[rule]]", "bundle = " + quotedBundle, "action = " + quotedAction, ""});
    return joinLines(lines);
}

}  // namespace vorn::ConfigEdits
