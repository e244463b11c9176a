/*
 * Parses dotted version numbers into lists of integers and compares them piece by piece; the same
 * parse decides whether the last component of a link target counts as a version.
 */
#include "VornCore/transcripts/ClaudeVersion.h"

#include "VornCore/text/UnicodeText.h"

namespace vorn::ClaudeVersion {

std::optional<std::vector<std::int64_t>> parts(std::string_view version) {
    auto pieces = UnicodeText::split(version, '.', false);
    // A single number such as "7" is refused, so a link to a file with a plain numeric name gives
    // no installed version.
    if (pieces.size() < 2) return std::nullopt;
    std::vector<std::int64_t> out;
    for (std::string_view p : pieces) {
        long long v;
        if (!UnicodeText::parseInt64(p, v)) return std::nullopt;
        out.push_back(v);
    }
    return out;
}

std::string launcherLink(const std::string& home) { return home + "/.local/bin/claude"; }

std::optional<std::string> installed(std::optional<std::string_view> linkTarget) {
    if (!linkTarget) return std::nullopt;
    std::string_view t = *linkTarget;
    while (t.size() > 1 && t.back() == '/') t.remove_suffix(1);
    std::size_t slash = t.rfind('/');
    std::string last(slash == std::string_view::npos ? t : t.substr(slash + 1));
    if (!parts(last)) return std::nullopt;
    return last;
}

bool isOlder(std::optional<std::string_view> version, std::optional<std::string_view> than) {
    if (!version || !than) return false;
    auto a = parts(*version);
    auto b = parts(*than);
    // A missing or unreadable version on either side never counts as older.
    if (!a || !b) return false;
    // Missing pieces count as zero, so 2.1 equals 2.1.0; 2.9 is older than 2.10.
    std::size_t n = std::max(a->size(), b->size());
    for (std::size_t i = 0; i < n; ++i) {
        std::int64_t x = i < a->size() ? (*a)[i] : 0;
        std::int64_t y = i < b->size() ? (*b)[i] : 0;
        if (x != y) return x < y;
    }
    return false;
}

}  // namespace vorn::ClaudeVersion
