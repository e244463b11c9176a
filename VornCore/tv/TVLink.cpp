/*
 * Finds a video or playlist link in free text and can build a watch address from it again. parse()
 * cuts the text into tokens, fromToken() reads each as a URL and compares its host with a fixed
 * set, and the first token that yields a video or a list wins. isID() and isList() check each id
 * before it enters a Target; as they admit only letters, digits, '_' and '-', watchURL() can
 * append ids without escaping.
 */
#include "VornCore/tv/TVLink.h"

#include <algorithm>
#include <map>
#include <vector>

#include "VornCore/control/VerbWords.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/text/Url.h"

namespace vorn::TVLink {

namespace {

constexpr std::string_view kMainHost = "youtube.com";
constexpr std::string_view kMobileHost = "m.youtube.com";
constexpr std::string_view kMusicHost = "music.youtube.com";
constexpr std::string_view kEmbedHost = "youtube-nocookie.com";
constexpr std::string_view kShortHost = "youtu.be";

bool idChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool allIDChars(std::string_view text) { return std::all_of(text.begin(), text.end(), idChar); }

// Empty pieces are dropped, so "/embed//x" split at "/" gives "embed" and "x".
std::vector<std::string> split(std::string_view text, std::string_view separators) {
    std::vector<std::string> out;
    std::string piece;
    for (char c : text) {
        if (separators.find(c) != std::string_view::npos) {
            if (!piece.empty()) out.push_back(std::move(piece));
            // A moved-from string has no specified content, so it is cleared before the next
            // piece.
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) out.push_back(std::move(piece));
    return out;
}

std::string_view trimmed(std::string_view token, std::string_view chars) {
    while (!token.empty() && chars.find(token.front()) != std::string_view::npos) token.remove_prefix(1);
    while (!token.empty() && chars.find(token.back()) != std::string_view::npos) token.remove_suffix(1);
    return token;
}

// The query items that have a value, first occurrence of a name winning.
std::map<std::string, std::string> queryItems(const std::string& query) {
    std::map<std::string, std::string> out;
    for (const auto& item : split(query, "&")) {
        size_t eq = item.find('=');
        if (eq == std::string::npos) continue;
        auto name = Url::percentDecoded(item.substr(0, eq));
        std::string raw = item.substr(eq + 1);
        // This must come before decoding: a plus written as "%2B" then stays a plus and does not
        // turn into a space.
        std::replace(raw.begin(), raw.end(), '+', ' ');
        auto value = Url::percentDecoded(raw);
        if (name && value) out.emplace(*name, *value);
    }
    return out;
}

std::optional<Target> fromToken(std::string token) {
    if (token.find("://") == std::string::npos) {
        std::string lower = UnicodeText::lower(token);
        bool named = false;
        for (std::string_view label : {"", "www.", "m.", "music."})
            if (lower.rfind(std::string(label) + "youtu", 0) == 0) named = true;
        if (!named) return std::nullopt;
        token = "https://" + token;
    }
    auto url = Url::parse(token);
    if (!url) return std::nullopt;
    auto hostName = url->host();
    if (!hostName || hostName->empty()) return std::nullopt;
    std::string host = UnicodeText::lower(*hostName);
    if (host.rfind("www.", 0) == 0) host.erase(0, 4);
    auto query = queryItems(url->query());
    std::vector<std::string> segments;
    if (auto path = Url::percentDecoded(url->path())) segments = split(*path, "/");
    Target target;
    // "t" takes precedence whenever it is present, even if it reads as 0.
    if (auto t = query.find("t"); t != query.end()) target.start = seconds(t->second);
    else if (auto s = query.find("start"); s != query.end()) target.start = seconds(s->second);
    if (auto l = query.find("list"); l != query.end() && isList(l->second)) target.list = l->second;
    if (host == kShortHost) {
        if (!segments.empty() && isID(segments[0])) {
            target.video = segments[0];
            return target;
        }
    } else if (host == kMainHost || host == kMobileHost || host == kMusicHost || host == kEmbedHost) {
        // The "v" item is tried before the path forms such as "shorts" followed by an id.
        if (auto v = query.find("v"); v != query.end() && isID(v->second)) {
            target.video = v->second;
            return target;
        }
        static const std::vector<std::string> kinds{"shorts", "embed", "live", "v"};
        if (segments.size() >= 2 && std::find(kinds.begin(), kinds.end(), segments[0]) != kinds.end() &&
            isID(segments[1])) {
            target.video = segments[1];
            return target;
        }
    } else {
        return std::nullopt;
    }
    // Without a valid video id, a link still counts if it carries a valid list.
    if (target.list) return target;
    return std::nullopt;
}

}  // namespace

bool isID(std::string_view text) { return text.size() == 11 && allIDChars(text); }

bool isList(std::string_view text) { return text.size() >= 12 && text.size() <= 64 && allIDChars(text); }

// A plain number is taken as seconds, with negative values raised to 0. Otherwise numbers with
// units add up: "1h2m3s" gives 3600 + 120 + 3 = 3723.
int64_t seconds(std::string_view text) {
    if (auto n = VerbWords::whole(text)) return std::max<long long>(*n, 0);
    std::string lower = UnicodeText::lower(text);
    int64_t total = 0;
    std::string run;
    for (char c : lower) {
        if (c >= '0' && c <= '9') {
            run += c;
            continue;
        }
        int64_t unit = c == 'h' ? 3600 : c == 'm' ? 60 : c == 's' ? 1 : 0;
        // An unknown letter, or a unit with no digits before it, voids the whole text.
        if (unit == 0 || run.empty()) return 0;
        auto value = VerbWords::whole(run);
        // Hours or a sum past the 64-bit range read as no usable time, never as a wrapped number.
        int64_t part = 0;
        if (!value || __builtin_mul_overflow(int64_t(*value), unit, &part) || __builtin_add_overflow(total, part, &total))
            return 0;
        run.clear();
    }
    return total;
}

std::optional<Target> parse(std::string_view text, bool bareID) {
    std::string_view trimmedText = UnicodeText::trimWhite(text);
    // The caller has to ask for bare ids, since an ordinary word of eleven letters such as
    // "programming" passes isID() too.
    if (bareID && isID(trimmedText)) return Target{std::string(trimmedText), std::nullopt, 0};
    for (const auto& token : split(trimmedText, " \n\t<>")) {
        // Quotes, brackets and commas around a link in prose are removed from both ends only.
        std::string_view cleaned = trimmed(token, "\"'()[],");
        if (cleaned.empty()) continue;
        if (auto target = fromToken(std::string(cleaned))) return target;
    }
    return std::nullopt;
}

std::optional<std::string> Target::watchURL() const {
    if (video) {
        std::string url = "https://www.youtube.com/watch?v=" + *video;
        if (list) url += "&list=" + *list;
        // The start time is written only from one second on, and only for a video; the playlist
        // form leaves it out.
        if (start >= 1) url += "&t=" + std::to_string(start) + "s";
        return url;
    }
    if (list) return "https://www.youtube.com/playlist?list=" + *list;
    return std::nullopt;
}

std::string Target::label() const {
    if (video) return *video;
    if (list) return "PLAYLIST " + list->substr(0, 10);
    return "?";
}

}  // namespace vorn::TVLink
