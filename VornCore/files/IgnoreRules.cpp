/*
 * Decides whether a project entry is hidden by testing it against a list of patterns. load()
 * gathers the lines, the constructor parses them into patterns, and each Pattern picks its
 * cheapest way of matching when it is built. ignored() then returns true at the first match, so
 * the order of patterns doesn't affect the answer.
 */
#include "VornCore/files/IgnoreRules.h"

#include <fnmatch.h>

#include "VornCore/files/PathText.h"
#include "VornCore/files/ProjectDirectory.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

constexpr uint64_t kIgnoreFileCap = 1 << 20;

// A backslash counts too, because fnmatch without flags reads it as an escape; such a pattern
// can't be compared as plain text.
bool special(char c) { return c == '*' || c == '?' || c == '[' || c == '\\'; }

bool plain(std::string_view text) {
    for (char c : text)
        if (special(c)) return false;
    return true;
}

}  // namespace

// "*.log" becomes the suffix ".log" and "build*" the prefix "build", while "*a*" is left to
// fnmatch. A lone "*" becomes an empty suffix, which matches everything. The shortcuts agree with
// fnmatch only because no flags are used: "*" may then cover slashes and leading dots.
IgnoreRules::Pattern::Pattern(std::string g, bool dir, bool anchor) : glob(std::move(g)), dirOnly(dir), anchored(anchor) {
    std::string_view s = glob;
    if (plain(s)) {
        form = Form::literal;
        fixed = glob;
    } else if (s.size() >= 1 && s.front() == '*' && plain(s.substr(1))) {
        form = Form::suffix;
        fixed = std::string(s.substr(1));
    } else if (s.size() >= 1 && s.back() == '*' && plain(s.substr(0, s.size() - 1))) {
        form = Form::prefix;
        fixed = std::string(s.substr(0, s.size() - 1));
    } else {
        form = Form::wildcard;
    }
}

bool IgnoreRules::Pattern::matches(std::string_view text) const {
    switch (form) {
    case Form::literal: return text == fixed;
    // The size test must come first, since the unsigned subtraction would wrap around for a text
    // shorter than the suffix.
    case Form::suffix: return text.size() >= fixed.size() && text.substr(text.size() - fixed.size()) == fixed;
    case Form::prefix: return text.substr(0, fixed.size()) == fixed;
    case Form::wildcard: break;
    }
    // fnmatch needs terminated strings; a NUL inside the text cannot match a pattern that has none.
    if (text.find('\0') != std::string_view::npos) return false;
    return fnmatch(glob.c_str(), std::string(text).c_str(), 0) == 0;
}

IgnoreRules::IgnoreRules(const std::vector<std::string>& input) {
    for (const std::string& raw : input) {
        std::string_view line = raw;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        // Trimming has already happened, so an indented "#" still marks a comment.
        if (line.empty() || line.front() == '#' || line.front() == '!') continue;
        bool dirOnly = false, anchored = false;
        // The end slash goes first, then the front one: "/build/" becomes "build" with both flags
        // set, and a lone "/" ends up empty and is dropped below.
        if (line.back() == '/') {
            line.remove_suffix(1);
            dirOnly = true;
        }
        if (!line.empty() && line.front() == '/') {
            line.remove_prefix(1);
            anchored = true;
        }
        if (line.empty()) continue;
        // A slash inside the pattern ties it to the root as well, because ignored() would
        // otherwise compare it with a last component, which has no slash.
        if (line.find('/') != std::string_view::npos) anchored = true;
        patterns.emplace_back(std::string(line), dirOnly, anchored);
    }
}

IgnoreRules IgnoreRules::load(const std::string& root, const ProjectDirectory& directory) {
    std::vector<std::string> all = defaults();
    for (const char* name : {".gitignore", ".vellignore"}) {
        auto text = directory.read(PathText::joined(root, name), kIgnoreFileCap);
        // A file that fails here is skipped on its own; the defaults and the other file still
        // count.
        if (!text || !UnicodeText::isValidUtf8(*text)) continue;
        auto more = lines(*text);
        all.insert(all.end(), more.begin(), more.end());
    }
    return IgnoreRules(all);
}

// Tests only the entry itself, not its parents: "node_modules/" hides that folder but not the file
// "node_modules/x", so a caller walking the tree must not descend into an ignored folder.
bool IgnoreRules::ignored(std::string_view rel, bool isDir) const {
    std::string_view last = rel;
    if (size_t slash = rel.rfind('/'); slash != std::string_view::npos) last = rel.substr(slash + 1);
    for (const Pattern& p : patterns) {
        if (p.dirOnly && !isDir) continue;
        if (p.matches(p.anchored ? rel : last)) return true;
    }
    return false;
}

// ignored() doesn't consult these names, so a caller has to check them separately.
const std::set<std::string, std::less<>>& IgnoreRules::never() {
    static const std::set<std::string, std::less<>> names{".git", ".DS_Store"};
    return names;
}

const std::vector<std::string>& IgnoreRules::defaults() {
    static const std::vector<std::string> lines{"node_modules/", ".build/", "target/", "DerivedData/", "dist/", "__pycache__/"};
    return lines;
}

std::vector<std::string> IgnoreRules::lines(std::string_view text) {
    std::vector<std::string> out;
    size_t start = 0;
    // Runs one step past the end so that the last line is closed without a line break; "a\n"
    // therefore gives "a" and an empty line, which the constructor drops.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n' && text[i] != '\r') continue;
        out.emplace_back(text.substr(start, i - start));
        if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return out;
}

}  // namespace vorn
