/*
 * Keeps a fixed table of file kinds with their starting text, and finds names that don't collide
 * with a set the caller supplies. The naming functions only compare strings with that set and
 * never look at the disk, so a name is free only as far as the set is complete.
 */
#include "VornCore/documents/ProjectTreeKinds.h"

namespace vorn::ProjectTree {

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> table{
        {"md", "Markdown", "md", "# Untitled\n"},
        {"txt", "Text", "txt", ""},
        {"swift", "Swift", "swift", ""},
        {"json", "JSON", "json", "{}\n"},
        {"sh", "Shell", "sh", "#!/bin/sh\n"},
    };
    return table;
}

const Kind& kindRow(std::string_view kind) {
    for (const auto& row : kinds())
        if (row.kind == kind) return row;
    // Position 1 is the "txt" row, so reordering the table changes this fallback.
    return kinds()[1];
}

std::string untitled(std::string_view ext, const std::set<std::string>& existing) {
    const std::string suffix = ext.empty() ? std::string() : "." + std::string(ext);
    if (!existing.count("untitled" + suffix)) return "untitled" + suffix;
    // Returns the first gap: with "untitled.md" and "untitled 3.md" taken, the result is "untitled
    // 2.md".
    for (int n = 2;; ++n) {
        std::string candidate = "untitled " + std::to_string(n) + suffix;
        if (!existing.count(candidate)) return candidate;
    }
}

std::string freeName(const std::string& given, const std::set<std::string>& existing) {
    if (!existing.count(given)) return given;
    size_t dot = given.rfind('.');
    // A leading dot ("…/.env") is part of the stem, not an extension.
    const bool hasExt = dot != std::string::npos && dot > 0;
    // The split is at the last dot, so a taken "a.tar.gz" becomes "a.tar 2.gz", while ".env"
    // becomes ".env 2".
    const std::string stem = hasExt ? given.substr(0, dot) : given;
    const std::string suffix = hasExt ? given.substr(dot) : std::string();
    for (int n = 2;; ++n) {
        std::string candidate = stem + " " + std::to_string(n) + suffix;
        if (!existing.count(candidate)) return candidate;
    }
}

}  // namespace vorn::ProjectTree
