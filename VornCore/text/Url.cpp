/*
 * Holds a URL as one string and works out its parts on demand. Parsing checks the text but does
 * not normalise it, so the accessors slice the stored string at its delimiters each time they are
 * called. Host and path are percent-decoded after slicing, while the query is returned as written.
 * The accessors rely on the stored text starting with a scheme and a colon.
 */
#include "VornCore/text/Url.h"

#include "VornCore/text/UnicodeText.h"

#include <cctype>

namespace vorn {
namespace {

bool isSchemeChar(char c) {
    // The cast matters because std::isalnum is undefined for negative char values.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '.' || c == '-';
}

// Characters that a URL never holds unescaped.
bool isForbidden(unsigned char c) {
    // Bytes from 0x80 up are let through, so unescaped non-ASCII text can pass; parse checks
    // separately that it is valid UTF-8.
    if (c <= 0x20 || c == 0x7F) return true;
    switch (c) {
        case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
            return true;
        default:
            return false;
    }
}

std::size_t schemeEnd(std::string_view text) { return text.find(':'); }

// The part after "scheme:" up to "?" or "#".
std::string_view hierarchical(std::string_view absolute) {
    std::string_view rest = absolute.substr(schemeEnd(absolute) + 1);
    const std::size_t stop = rest.find_first_of("?#");
    return stop == std::string_view::npos ? rest : rest.substr(0, stop);
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
    const std::size_t colon = schemeEnd(text);
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
    for (std::size_t i = 1; i < colon; ++i)
        if (!isSchemeChar(text[i])) return std::nullopt;
    for (char c : text)
        if (isForbidden(static_cast<unsigned char>(c))) return std::nullopt;
    if (!UnicodeText::isValidUtf8(text)) return std::nullopt;
    // Each percent sign needs two hex digits after it: "a:%41" passes and "a:%4" does not.
    // Decoding a part of a parsed URL can therefore fail only when the decoded bytes are not
    // UTF-8, as with %FF.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return std::nullopt;
    }
    return Url(std::string(text));
}

Url Url::file(std::string_view absolutePath) { return Url("file://" + percentEncodedPath(absolutePath)); }

std::optional<Url> Url::withPath(std::string_view scheme, std::string_view path) {
    // A "?" or "#" in the path is escaped and so cannot start a query or fragment. The scheme is
    // not escaped; parse rejects an unusable one.
    return parse(std::string(scheme) + ":" + percentEncodedPath(path));
}

std::string Url::scheme() const {
    std::string s = absolute_.substr(0, schemeEnd(absolute_));
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::optional<std::string> Url::host() const {
    const std::string_view h = hierarchical(absolute_);
    if (!h.starts_with("//")) return std::nullopt;
    std::string_view authority = h.substr(2);
    authority = authority.substr(0, authority.find('/'));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    // A bracketed IPv6 address contains colons itself, so it is cut at the bracket, which stays:
    // "[::1]:80" gives "[::1]".
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        authority = authority.substr(0, close == std::string_view::npos ? authority.size() : close + 1);
    } else {
        authority = authority.substr(0, authority.find(':'));
    }
    if (authority.empty()) return std::nullopt;
    return percentDecoded(authority).value_or(std::string(authority));
}

std::string Url::path() const {
    std::string_view h = hierarchical(absolute_);
    if (h.starts_with("//")) {
        h = h.substr(2);
        const std::size_t slash = h.find('/');
        h = slash == std::string_view::npos ? std::string_view() : h.substr(slash);
    }
    // Decoding comes after slicing, so an escaped slash (%2F) is never taken for the end of the
    // authority. If the decoded bytes are not UTF-8, the path is returned with its escapes.
    return percentDecoded(h).value_or(std::string(h));
}

std::string Url::query() const {
    const std::size_t q = absolute_.find('?');
    if (q == std::string::npos) return {};
    std::string_view rest = std::string_view(absolute_).substr(q + 1);
    return std::string(rest.substr(0, rest.find('#')));
}

std::optional<std::string> Url::percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        const int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    // Checked on the whole result, since one code point may span several escapes: %C3%A9 is é, but
    // C3 alone is invalid.
    if (!UnicodeText::isValidUtf8(out)) return std::nullopt;
    return out;
}

std::string Url::percentEncodedPath(std::string_view path) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (unsigned char c : path) {
        // The percent sign is not in the kept set, so "%41" in a path becomes "%2541" and decodes
        // back to "%41".
        const bool keep = std::isalnum(c) || std::string_view("-._~/!$&'()*+,;=:@").find(static_cast<char>(c)) !=
                                                 std::string_view::npos;
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0xF];
        }
    }
    return out;
}

}  // namespace vorn
