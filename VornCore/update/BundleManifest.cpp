/*
 * Writes, reads and compares the text list of a bundle's files and links. format and parse share
 * one fixed column layout, and difference compares two entry lists by path, so their order does
 * not matter there. parse rejects the whole text at the first bad line instead of skipping it.
 */
#include "VornCore/update/BundleManifest.h"

#include <algorithm>
#include <map>

namespace vorn::BundleManifest {

namespace {

bool isDigest(const std::string& text) {
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

std::string format(std::vector<Entry> entries) {
    // Sorting by path makes the text independent of the order in which entries were gathered,
    // which matters because the signature covers its exact bytes.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });
    std::string out;
    for (const auto& e : entries) {
        if (e.path.empty() || e.path.find_first_of("\n\r") != std::string::npos) continue;
        out += (e.kind == Entry::Kind::file ? "file " : "link ") + e.digest + " " + e.path + "\n";
    }
    return out;
}

std::optional<std::vector<Entry>> parse(const std::string& text) {
    std::vector<Entry> entries;
    std::map<std::string, bool> seen;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) return std::nullopt;  // every line ends in a line feed
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // The kind fills columns 0 to 3, the digest 5 to 68 and the path starts at 70, with blanks
        // at 4 and 69. The shortest line therefore has 71 characters, and the length test must
        // come first to keep the indexing in range.
        if (line.size() < 5 + 64 + 2 || line[4] != ' ' || line[69] != ' ') return std::nullopt;
        Entry e;
        std::string kind = line.substr(0, 4);
        if (kind == "file") e.kind = Entry::Kind::file;
        else if (kind == "link") e.kind = Entry::Kind::link;
        else return std::nullopt;
        e.digest = line.substr(5, 64);
        e.path = line.substr(70);
        if (!isDigest(e.digest) || e.path.empty() || e.path.find('\r') != std::string::npos) return std::nullopt;
        // emplace reports false for a path already seen, so one path cannot carry two digests.
        if (!seen.emplace(e.path, true).second) return std::nullopt;
        entries.push_back(std::move(e));
    }
    return entries;
}

std::optional<std::string> difference(const std::vector<Entry>& listed, const std::vector<Entry>& found) {
    std::map<std::string, const Entry*> have;
    // The map points into `found`, which outlives it; if a path repeats there, the last entry
    // counts.
    for (const auto& e : found) have[e.path] = &e;
    std::map<std::string, bool> signedPaths;
    for (const auto& e : listed) {
        signedPaths[e.path] = true;
        auto it = have.find(e.path);
        if (it == have.end()) return e.path + " is missing";
        if (it->second->kind != e.kind || it->second->digest != e.digest) return e.path + " was changed";
    }
    // The loop above only proves that listed entries are present, so extra ones need this second
    // pass.
    for (const auto& e : found)
        if (!signedPaths.count(e.path)) return e.path + " is not in the signed manifest";
    return std::nullopt;
}

}  // namespace vorn::BundleManifest
