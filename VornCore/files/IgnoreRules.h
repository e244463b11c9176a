#pragma once
// Which entries of a project are hidden: the default folder names, then the lines of the root's
// ".gitignore" and ".vellignore". A line is a shell wildcard matched with fnmatch and no flags (so
// "*" crosses "/"); "!" lines are dropped, not re-including anything. Each pattern is classified
// once: a literal compares by equality, "*.ext" by suffix, "prefix*" by prefix, the rest by fnmatch.
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class ProjectDirectory;

struct IgnoreRules {
    struct Pattern {
        std::string glob;
        bool dirOnly = false;
        bool anchored = false;

        enum class Form { literal, suffix, prefix, wildcard };
        Form form = Form::wildcard;
        std::string fixed;  // the literal, the suffix or the prefix

        Pattern() = default;
        Pattern(std::string glob, bool dirOnly, bool anchored);
        bool matches(std::string_view text) const;
        bool operator==(const Pattern& other) const {
            return glob == other.glob && dirOnly == other.dirOnly && anchored == other.anchored;
        }
    };

    std::vector<Pattern> patterns;

    IgnoreRules() = default;
    explicit IgnoreRules(const std::vector<std::string>& lines);
    // The defaults, then ".gitignore", then ".vellignore" of the root; missing, unreadable or
    // non-UTF-8 files add nothing.
    static IgnoreRules load(const std::string& root, const ProjectDirectory& directory);

    bool ignored(std::string_view rel, bool isDir) const;
    bool operator==(const IgnoreRules&) const = default;

    // Names never listed, whatever the rules say.
    static const std::set<std::string, std::less<>>& never();
    static const std::vector<std::string>& defaults();
    // An ignore file's text as lines (LF, CRLF or CR ends).
    static std::vector<std::string> lines(std::string_view text);
};

}  // namespace vorn
