/*
 * Ranks processes by memory summed per name, and finds a readable name for an executable named
 * after its version. The two parts do not call each other: group merges on the names it is given,
 * so a replacement from versionedName must be in place beforehand.
 */
#include "VornCore/instruments/TopMemory.h"

#include <algorithm>
#include <map>

namespace vorn::TopMemory {

std::vector<Metrics::ProcMem> group(const std::vector<Metrics::ProcMem>& processes, int n) {
    std::vector<Metrics::ProcMem> groups;
    std::map<std::string, size_t> index;
    for (const auto& p : processes) {
        if (p.name.empty() || !(p.bytes > 0)) continue;
        // The stored position stays valid because groups only grows during this loop; the sort
        // below would break it.
        auto [it, fresh] = index.emplace(p.name, groups.size());
        if (fresh) groups.push_back(p);
        else groups[it->second].bytes += p.bytes;
    }
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        if (a.bytes != b.bytes) return a.bytes > b.bytes;
        return a.name < b.name;
    });
    // A negative n would become a huge size_t in the casts below and keep every group.
    if (n < 0) n = 0;
    if (groups.size() > size_t(n)) groups.resize(size_t(n));
    return groups;
}

bool looksLikeVersion(const std::string& name) {
    // An empty name passes too, since all_of holds for an empty range.
    return std::all_of(name.begin(), name.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

std::string versionedName(const std::string& shortName, const std::string& executablePath) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= executablePath.size()) {
        size_t slash = executablePath.find('/', start);
        if (slash == std::string::npos) slash = executablePath.size();
        if (slash > start) pieces.push_back(executablePath.substr(start, slash - start));
        start = slash + 1;
    }
    if (pieces.empty()) return shortName;
    pieces.pop_back();  // the executable itself
    static const char* skipped[] = {"versions", "bin", "libexec", "current", "node_modules", ".local", "share"};
    // Walks from the innermost folder outwards: for /opt/tool/versions/2.1.3 the executable is
    // already gone, "versions" is skipped and "tool" is returned. The lower-case copy serves only
    // the comparison.
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        std::string lower = *it;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (std::any_of(std::begin(skipped), std::end(skipped), [&](const char* s) { return lower == s; })) continue;
        if (looksLikeVersion(*it)) continue;
        return *it;
    }
    return shortName;
}

}  // namespace vorn::TopMemory
