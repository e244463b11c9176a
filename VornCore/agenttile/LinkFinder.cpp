/*
 * Finds web links and file paths in UTF-16 text and turns them into URLs. The path search runs the
 * link search first and drops what overlaps a link, so the two results never claim the same text.
 * A relative path is first given a URL in a private scheme, because the working folder may not be
 * known yet; resolve later joins it to that folder and yields a file URL. The harvest builds on
 * the link search to list a transcript's distinct links. The functions share no changing state.
 */
#include "VornCore/agenttile/LinkFinder.h"

#include "VornCore/text/LinkDetector.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/text/Utf16Text.h"

#include <algorithm>
#include <set>

namespace vorn::LinkFinder {
namespace {

std::u16string_view slice(std::u16string_view text, Range r) {
    // The range must come from this same text: substr throws when the start lies past the end.
    return text.substr(static_cast<std::size_t>(r.location), static_cast<std::size_t>(r.length));
}

std::int32_t endOf(Range r) { return r.location + r.length; }

bool isTrailingPunctuation(char16_t c) {
    return std::u16string_view(u".,;:!?)]'\"\\`>").find(c) != std::u16string_view::npos;
}

bool isLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The whole line around a range: from after the previous line break to before the next.
Range lineAround(std::u16string_view text, Range r) {
    // Both scans move outward from the range and stop at a break or at the text's edge, so the
    // range itself is not searched for breaks.
    std::size_t start = static_cast<std::size_t>(r.location);
    while (start > 0 && !isLineBreak(text[start - 1])) --start;
    std::size_t end = static_cast<std::size_t>(endOf(r));
    while (end < text.size() && !isLineBreak(text[end])) ++end;
    return Range{static_cast<std::int32_t>(start), static_cast<std::int32_t>(end - start)};
}

// Lexical standardisation of an absolute path: "." parts dropped, ".." removes the part before it.
std::string standardised(std::string_view path) {
    std::vector<std::string_view> parts;
    for (std::string_view part : UnicodeText::split(path, '/', false)) {
        if (part == ".") continue;
        if (part == "..") {
            // A ".." with nothing left to remove is ignored, so "/../a" becomes "/a" and the path
            // never climbs above the root.
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (std::string_view part : parts) {
        out += '/';
        out += part;
    }
    return out.empty() ? "/" : out;
}

}  // namespace

std::vector<Link> links(std::u16string_view text) {
    std::vector<Link> found;
    for (const LinkDetector::Detected& d : LinkDetector::detect(text)) {
        if (!d.url) continue;
        const std::string scheme = d.url->scheme();
        if (std::find(std::begin(schemes), std::end(schemes), scheme) == std::end(schemes)) continue;
        // The scheme must be written in the text itself: a bare host name is left out even if the
        // detector made a URL for it.
        const std::string matched = UnicodeText::lower(Utf16Text::toUtf8(slice(text, d.range)));
        if (!matched.starts_with("http://") && !matched.starts_with("https://") && !matched.starts_with("mailto:"))
            continue;
        Range r = d.range;
        while (r.length > 0 && isTrailingPunctuation(text[static_cast<std::size_t>(endOf(r) - 1)])) --r.length;
        std::optional<Url> url = Url::parse(Utf16Text::toUtf8(slice(text, r)));
        found.push_back(Link{r, url ? *url : *d.url});
    }
    return found;
}

std::vector<Link> links(std::string_view text) { return links(Utf16Text::fromUtf8(text)); }

std::vector<Path> paths(std::u16string_view text) {
    // A folder part is one or more named folders, or a leading "./" or "../" (so "./main.rs" is a
    // path while a lone "main.rs" is not). Every quantifier below runs over a class that the next element cannot start with, or is bounded,
    // so ICU's backtracking stays linear; the time limit is the backstop for anything missed.
    static const IcuRegex pattern(R"((?<![\w/.~:@-])(~?/?(?:(?:\.{1,2}/)+(?:[\w@+-][\w@.+-]*/)*|(?:[\w@+-][\w@.+-]*/)+)[\w@+-][\w@.+-]*\.[A-Za-z0-9]{1,8})(?::\d+(?::\d+)?)?(?![\w/]))");
    const std::vector<Link> web = links(text);
    std::vector<Path> found;
    const auto matches = pattern.rangesWithin(text, IcuRegex::outsideTextLimit);
    if (!matches) return found;  // out of time: no paths rather than a hang
    for (const IcuRegex::RangeMatch& m : *matches) {
        if (m.groups.size() < 2 || !m.groups[1]) continue;
        // Group 1 ends before any line and column suffix, so "src/main.rs:12:5" gives the range
        // and text of "src/main.rs".
        const Range r = *m.groups[1];
        // The shared length must be above zero, so a path that merely touches a link is kept.
        const bool overlaps = std::any_of(web.begin(), web.end(), [&](const Link& l) {
            return std::min(endOf(r), endOf(l.range)) - std::max(r.location, l.range.location) > 0;
        });
        if (!overlaps) found.push_back(Path{r, Utf16Text::toUtf8(slice(text, r))});
    }
    return found;
}

std::vector<Path> paths(std::string_view text) { return paths(Utf16Text::fromUtf8(text)); }

std::optional<Url> pathURL(std::string_view path, std::string_view home) {
    if (path.starts_with('/')) return Url::file(path);
    if (path.starts_with('~')) {
        std::string expanded(path);
        if (path == "~" || path.starts_with("~/")) expanded = std::string(home) + std::string(path.substr(1));
        if (!expanded.starts_with('/')) return std::nullopt;  // "~user" cannot be expanded here
        return Url::file(expanded);
    }
    // A relative path has no folder to start from here; the private scheme marks it for resolve,
    // which needs the working folder.
    return Url::withPath(relativeScheme, path);
}

std::optional<Url> resolve(const Url& url, const std::optional<std::string>& cwd) {
    if (url.isFile()) return url;
    if (url.scheme() != relativeScheme || !cwd || cwd->empty()) return std::nullopt;
    // Skips the scheme and its colon: 7 + 1 = 8 characters, leaving "src/a.rs" from
    // "vornrel:src/a.rs".
    const std::string_view rest = std::string_view(url.absolute()).substr(relativeScheme.size() + 1);
    const std::optional<std::string> decoded = Url::percentDecoded(rest);
    if (!decoded || decoded->empty()) return std::nullopt;
    // With a working folder of "/w/app", "../lib/a.rs" joins to "/w/app/../lib/a.rs" and
    // standardises to "/w/lib/a.rs".
    const std::string joined = decoded->starts_with('/') ? *decoded : *cwd + "/" + *decoded;
    return Url::file(standardised(joined));
}

// Walks the texts, and the links within each, from last to first. The first sighting of a URL is
// therefore its latest mention, and that mention supplies the context and date; earlier ones are
// skipped.
std::vector<Harvested> harvest(const std::vector<std::pair<std::string, std::optional<Date>>>& texts) {
    std::vector<Harvested> out;
    std::set<std::string> seen;
    for (auto t = texts.rbegin(); t != texts.rend(); ++t) {
        const std::u16string text = Utf16Text::fromUtf8(t->first);
        const std::vector<Link> found = links(std::u16string_view(text));
        for (auto l = found.rbegin(); l != found.rend(); ++l) {
            if (!seen.insert(l->url.absolute()).second) continue;
            std::string context(UnicodeText::trimWhite(Utf16Text::toUtf8(slice(text, lineAround(text, l->range)))));
            // 89 characters plus the ellipsis make exactly 90.
            if (UnicodeText::characterCount(context) > 90)
                context = std::string(UnicodeText::characterPrefix(context, 89)) + "…";
            out.push_back(Harvested{l->url, std::move(context), t->second});
        }
    }
    return out;
}

std::string shortText(const Url& url, std::size_t max) {
    std::string s;
    if (url.scheme() == "mailto") {
        s = url.absolute();
        // The sign takes three bytes in UTF-8, so the next search starts at the space after it.
        for (std::size_t at = s.find("mailto:"); at != std::string::npos; at = s.find("mailto:", at + 3))
            s.replace(at, 7, "✉ ");
    } else {
        s = url.host().value_or("") + url.path();
    }
    if (const std::string q = url.query(); !q.empty()) s += "?" + q;
    // Counting and cutting by grapheme cluster keeps an accented letter or emoji whole. With max
    // 20 each half is 20 / 2 - 1 = 9 clusters, so a longer text becomes 9 + 1 + 9 = 19.
    const auto chars = UnicodeText::graphemeClusters(s);
    if (chars.size() <= max) return s;
    // Below 4 the halves would be empty; they never go negative.
    const std::size_t half = max / 2 >= 1 ? max / 2 - 1 : 0;
    std::string out;
    for (std::size_t i = 0; i < half; ++i) out += chars[i];
    out += "…";
    for (std::size_t i = chars.size() - half; i < chars.size(); ++i) out += chars[i];
    return out;
}

}  // namespace vorn::LinkFinder
