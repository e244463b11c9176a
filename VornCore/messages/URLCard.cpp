/*
 * Builds link previews from text and bytes handed in, without fetching anything itself. firstURL
 * takes a link out of a message; for the hosts it knows, youtubeOEmbed turns that link into a
 * request whose answer oEmbed reads, while parse reads an ordinary page. Both readers yield a
 * PageMeta with title and description cut to fixed lengths, and json and cardFromJSON turn a Card
 * into text and back. Patterns run over the given text under a time limit, and running out of time
 * counts as no match. isPublic and isPublicV6 stand apart and judge numeric addresses.
 */
#include "VornCore/messages/URLCard.h"

#include "VornCore/text/IcuRegex.h"
#include "VornCore/text/TextFolding.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/transcripts/Json.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <unicode/uchar.h>

#include <array>
#include <cstring>
#include <map>
#include <memory>

#include <fmt/format.h>

namespace vorn::URLCard {
namespace {

// Counted in characters, not bytes, and applied by parse before it looks for any tag, so tags
// beyond the cut are not seen.
constexpr std::size_t pageLimit = 524288;

const IcuRegex& linkPattern() {
    // Runs on to the next white space, angle bracket, quote or backtick, so punctuation that ends
    // a sentence is still attached; firstURL strips it.
    static const IcuRegex re("(?i)https?://[^\\s<>\"'`]+");
    return re;
}
const IcuRegex& keyPattern() {
    // The opening quote is optional, so an unquoted attribute value gives a key too. The key ends
    // at the first character that is not a word character, colon, dot or hyphen.
    static const IcuRegex re("(?i)(?:property|name)\\s*=\\s*[\"']?([\\w:.-]+)");
    return re;
}
const IcuRegex& doubleQuotedContent() {
    // Each quote style has its own pattern because a value may hold the other mark: content="it's"
    // must not end at the apostrophe.
    static const IcuRegex re("(?i)content\\s*=\\s*\"([^\"]*)\"");
    return re;
}
const IcuRegex& singleQuotedContent() {
    static const IcuRegex re("(?i)content\\s*=\\s*'([^']*)'");
    return re;
}

// Sets bit 0x20 on A to Z only, so 'A' (0x41) becomes 'a' (0x61). Bytes of multi-byte characters
// pass unchanged, and the locale plays no part.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c; }

// Where `needle` (lower-case ASCII) occurs in `text` from `from`, ignoring ASCII case.
std::size_t findFolded(std::string_view text, std::string_view needle, std::size_t from) {
    if (needle.size() > text.size()) return std::string_view::npos;
    for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && asciiLower(text[i + k]) == needle[k]) ++k;
        if (k == needle.size()) return i;
    }
    return std::string_view::npos;
}

// Group 1 of the first match under the time limit; none when there is none or time ran out.
std::optional<std::string> firstGroup(const IcuRegex& re, std::string_view text) {
    // No value means the search ran out of time, which callers see as no match.
    auto found = re.allWithin(text, IcuRegex::outsideTextLimit);
    if (!found) return std::nullopt;
    for (const auto& m : *found)
        if (m.groups.size() > 1 && m.groups[1]) return *m.groups[1];
    return std::nullopt;
}

// Whether the character at `i` is a word character, as the word-boundary assertion sees it.
bool isWordCharacterAt(std::string_view text, std::size_t i) {
    // `i` must lie inside the text. It is a copy, so moving it past the character leaves the
    // caller's position alone.
    auto c = static_cast<UChar32>(UnicodeText::next(text, i));
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0 ||
           u_charType(c) == U_DECIMAL_DIGIT_NUMBER || u_charType(c) == U_CONNECTOR_PUNCTUATION;
}

// The meta tags of the page: "<meta" at a word boundary up to the next ">". One pass: when a tag has
// no ">" after it, no later tag has one either.
std::vector<std::string_view> metaTags(std::string_view page) {
    // The views point into `page` and hold only as long as its bytes do.
    std::vector<std::string_view> out;
    std::size_t from = 0;
    while (true) {
        std::size_t at = findFolded(page, "<meta", from);
        if (at == std::string_view::npos) break;
        std::size_t after = at + 5;
        // Another word character here means a longer tag name, such as "<metadata", so the search
        // goes on just past this "<".
        if (after < page.size() && isWordCharacterAt(page, after)) {
            from = at + 1;
            continue;
        }
        std::size_t close = page.find('>', after);
        if (close == std::string_view::npos) break;
        out.push_back(page.substr(at, close + 1 - at));
        from = close + 1;
    }
    return out;
}

// The title element's content: the first "<title" up to its ">", then the shortest stretch up to
// "</title>". Only the first start can match: a later one sees no other closing tag. One pass, where
// the lazy pattern retried every unclosed "<title" over the rest of the page.
std::optional<std::string_view> titleContent(std::string_view page) {
    std::size_t at = findFolded(page, "<title", 0);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t open = page.find('>', at + 6);
    if (open == std::string_view::npos) return std::nullopt;
    std::size_t close = findFolded(page, "</title>", open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    // For "<title>Hi</title>" open is 6 and close is 9, so two characters from position 7 are
    // taken: "Hi".
    return page.substr(open + 1, close - open - 1);
}

// Collapsing comes before the cut, so runs of white space in the source do not use up the limit.
std::string collapsed(std::string_view text, std::size_t limit) {
    std::string joined;
    for (const std::string& piece : UnicodeText::whitespaceWords(text)) {
        if (!joined.empty()) joined += ' ';
        joined += piece;
    }
    return std::string(UnicodeText::characterPrefix(joined, limit));
}

// The order of `keys` is the order of preference. Presence decides, not content: an empty value
// under an earlier key still hides the later ones. The pointer leads into `meta` and must not
// outlive it.
const std::string* firstPresent(const std::map<std::string, std::string>& meta, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (auto it = meta.find(k); it != meta.end()) return &it->second;
    return nullptr;
}

// Writes into a new string in one pass, so inserted text is not searched again for the same
// `from`. `from` must not be empty, or the position would never advance.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t i = 0;
    while (true) {
        std::size_t at = text.find(from, i);
        if (at == std::string::npos) break;
        out.append(text, i, at - i);
        out += to;
        i = at + from.size();
    }
    out.append(text, i);
    text = std::move(out);
}

// The cast matters: a negative char passed to isxdigit is undefined behaviour.
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Expects a Unicode scalar value; unescape checks this before calling. Example: 0x20AC takes the
// three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) out += char(c);
    else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::optional<std::uint32_t> parseDigits(std::string_view digits, int base) {
    std::uint64_t value = 0;
    for (char c : digits) {
        // 99 stands for a character that is no digit in either base, so the test below refuses it.
        // The same test refuses a to f in base 10.
        int d = (c >= '0' && c <= '9') ? c - '0' : (asciiLower(c) >= 'a' && asciiLower(c) <= 'f') ? asciiLower(c) - 'a' + 10 : 99;
        if (d >= base) return std::nullopt;
        value = value * base + d;
        // Checked after each digit, so the value before the next step fits 32 bits and multiplying
        // by at most 16 cannot overflow the 64-bit sum.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// The host of a link of the form scheme://[user@]host[:port][/…]; none when it has none.
std::optional<std::string> hostOf(std::string_view link) {
    // Blanks, control characters and DEL rule out the whole link; bytes above 0x7F are let
    // through.
    for (unsigned char c : link)
        if (c <= 0x20 || c == 0x7F) return std::nullopt;
    std::size_t sep = link.find("://");
    if (sep == std::string_view::npos || sep == 0) return std::nullopt;
    // A scheme must start with a letter; digits, "+", "-" and "." count only after that.
    for (std::size_t i = 0; i < sep; ++i) {
        char c = link[i];
        if (!(std::isalpha(static_cast<unsigned char>(c)) ||
              (i > 0 && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'))))
            return std::nullopt;
    }
    std::string_view rest = link.substr(sep + 3);
    // The authority must be cut off first, since "@" and ":" may also occur in the path or query.
    // With none of the three marks the whole rest is the authority.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // The last "@" ends the user part, so user@host:443 leaves host:443 here and "host" after the
    // port is cut.
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    // A bracketed IPv6 host contains colons itself, so it is taken up to "]" with its brackets,
    // and the port cut applies only to other hosts.
    if (!host.empty() && host[0] == '[') {
        std::size_t end = host.find(']');
        if (end == std::string_view::npos) return std::nullopt;
        host = host.substr(0, end + 1);
    } else if (std::size_t colon = host.find(':'); colon != std::string_view::npos) {
        host = host.substr(0, colon);
    }
    if (host.empty()) return std::nullopt;
    return UnicodeText::lower(host);
}

// Three bytes are enough because no range tested here is narrower than a whole third-byte block.
// Example: with first byte 172, second bytes 16 to 31 are refused while 15 and 32 pass.
bool isPublicV4(unsigned a, unsigned b, unsigned c) {
    if (a == 0 || a == 10 || a == 127) return false;
    if (a == 100 && b >= 64 && b <= 127) return false;
    if (a == 169 && b == 254) return false;
    if (a == 172 && b >= 16 && b <= 31) return false;
    if (a == 192 && b == 0 && (c == 0 || c == 2)) return false;
    if (a == 192 && b == 168) return false;
    if (a == 198 && (b == 18 || b == 19)) return false;
    if (a == 198 && b == 51 && c == 100) return false;
    if (a == 203 && b == 0 && c == 113) return false;
    // First bytes from 224 up, multicast and reserved space, are not public.
    return a < 224;
}

}  // namespace

std::string json(const Card& card) {
    Json j = {{"url", card.url},   {"host", card.host}, {"title", card.title}, {"description", card.description},
              {"site", card.site}, {"image", card.image}};
    // The replace handler puts U+FFFD in place of invalid UTF-8, where the default handler would
    // throw.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<Card> cardFromJSON(std::string_view text) {
    auto root = JsonPick::parseObject(text);
    if (!root) return std::nullopt;
    Card card;
    // These keys must stay the same as those json writes, or a card written there would no longer
    // be read back.
    const std::pair<const char*, std::string*> fields[] = {{"url", &card.url},     {"host", &card.host},
                                                           {"title", &card.title}, {"description", &card.description},
                                                           {"site", &card.site},   {"image", &card.image}};
    for (const auto& [key, field] : fields) {
        const std::string* s = JsonPick::string(*root, key);
        // One missing or non-string member rejects the text; the partly filled card is local and
        // never gets out.
        if (!s) return std::nullopt;
        *field = *s;
    }
    return card;
}

// Only the first match is considered: if it fails the length test, later links in the text are not
// tried.
std::optional<std::string> firstURL(std::string_view text) {
    auto found = linkPattern().allWithin(text, IcuRegex::outsideTextLimit);
    if (!found || found->empty() || !(*found)[0].groups[0]) return std::nullopt;
    std::string link = *(*found)[0].groups[0];
    while (!link.empty() && std::string_view(".,;:!?)]}>").find(link.back()) != std::string_view::npos) link.pop_back();
    std::size_t length = UnicodeText::characterCount(link);
    // Measured after the trimming, in characters: a link of 10 is refused, while 11 to 2000 pass.
    if (length <= 10 || length > 2000) return std::nullopt;
    return link;
}

PageMeta parse(std::string_view html) {
    std::string_view page = UnicodeText::characterPrefix(html, pageLimit);
    std::map<std::string, std::string> meta;
    // The first tag with a given key wins. A tag without readable content is skipped before its
    // key is stored, so a later tag with that key can still supply the value.
    for (std::string_view tag : metaTags(page)) {
        auto key = firstGroup(keyPattern(), tag);
        if (!key) continue;
        auto value = firstGroup(doubleQuotedContent(), tag);
        if (!value) value = firstGroup(singleQuotedContent(), tag);
        if (!value) continue;
        // Keys are stored in lower case because the lookups below use lower-case names; "OG:Title"
        // is found as "og:title".
        std::string lowered = UnicodeText::lower(*key);
        if (meta.count(lowered)) continue;
        meta.emplace(std::move(lowered), unescape(*value));
    }
    std::optional<std::string> title;
    if (auto content = titleContent(page)) title = unescape(*content);
    PageMeta out;
    // Meta titles come before the title element, which serves only when neither key is present.
    if (const std::string* t = firstPresent(meta, {"og:title", "twitter:title"})) out.title = collapsed(*t, 200);
    else if (title) out.title = collapsed(*title, 200);
    if (const std::string* d = firstPresent(meta, {"og:description", "twitter:description", "description"}))
        out.description = collapsed(*d, 300);
    if (const std::string* s = firstPresent(meta, {"og:site_name"})) out.site = collapsed(*s, 60);
    // Only trimmed, not shortened, since an image address cut at a limit would no longer lead to
    // the image.
    if (const std::string* i = firstPresent(meta, {"og:image", "og:image:url", "twitter:image"}))
        out.image = std::string(UnicodeText::trimSpaces(*i));
    return out;
}

std::vector<std::string> matches(std::string_view pattern, std::string_view text) {
    // The pattern comes from the caller, so it is compiled without assuming that it is valid.
    auto re = IcuRegex::tryCompile("(?i)" + std::string(pattern));
    if (!re) return {};
    auto found = re->allWithin(text, IcuRegex::outsideTextLimit);
    std::vector<std::string> out;
    if (!found) return out;
    for (auto& m : *found)
        if (m.groups[0]) out.push_back(std::move(*m.groups[0]));
    return out;
}

std::string collapse(std::string_view text, std::size_t limit) { return collapsed(text, limit); }

std::string unescape(std::string_view text) {
    std::string out(text);
    const std::array<std::pair<const char*, const char*>, 8> named = {{{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"},
                                                                       {"&quot;", "\""}, {"&#39;", "'"}, {"&#x27;", "'"},
                                                                       {"&apos;", "'"}, {"&nbsp;", " "}}};
    for (const auto& [from, to] : named) replaceAll(out, from, to);
    // Numeric references, found left to right without overlap as "&#(x?)([0-9a-fA-F]+);" finds them.
    struct Reference {
        std::size_t at, length;
        bool hex;
        std::string_view digits;
    };
    // The digit views point into `out`, so `out` must stay unchanged until the result is complete;
    // that is why the result is a separate string.
    std::vector<Reference> refs;
    for (std::size_t i = 0;;) {
        std::size_t at = out.find("&#", i);
        if (at == std::string::npos) break;
        std::size_t p = at + 2;
        bool hex = p < out.size() && out[p] == 'x';
        std::size_t digitsStart = hex ? p + 1 : p;
        std::size_t q = digitsStart;
        while (q < out.size() && isHex(out[q])) ++q;
        // Needs at least one digit and a closing semicolon. Hex digits are accepted even without
        // the "x"; parseDigits refuses them later, and such a reference stays as written.
        if (q > digitsStart && q < out.size() && out[q] == ';') {
            refs.push_back({at, q + 1 - at, hex, std::string_view(out).substr(digitsStart, q - digitsStart)});
            i = q + 1;
        } else {
            // Advances past the "&" alone so that a reference starting right behind is still
            // found: "&#&#65;" gives "&#A".
            i = at + 1;
        }
    }
    std::string result;
    std::size_t copied = 0;
    for (const Reference& r : refs) {
        auto value = parseDigits(r.digits, r.hex ? 16 : 10);
        // Surrogates and values above 0x10FFFF have no UTF-8 form, so those references are copied
        // through unchanged.
        bool scalar = value && *value <= 0x10FFFF && !(*value >= 0xD800 && *value <= 0xDFFF);
        result.append(out, copied, r.at - copied);
        if (scalar) appendUtf8(result, *value);
        else result.append(out, r.at, r.length);
        copied = r.at + r.length;
    }
    result.append(out, copied);
    return result;
}

std::optional<PageMeta> oEmbed(std::string_view answer) {
    // With exceptions turned off, malformed JSON gives a discarded value instead of throwing.
    auto object = nlohmann::json::parse(answer, nullptr, false);
    if (object.is_discarded() || !object.is_object()) return std::nullopt;
    // A missing or non-string member reads as empty, so only the title can make the answer fail.
    auto member = [&](const char* key) {
        auto it = object.find(key);
        return it != object.end() && it->is_string() ? UnicodeText::sanitized(it->get<std::string>()) : std::string();
    };
    PageMeta out;
    out.title = collapsed(member("title"), 200);
    out.description = std::string(UnicodeText::characterPrefix(member("author_name"), 300));
    out.image = member("thumbnail_url");
    out.site = "YouTube";
    // Tested after collapsing, so a title of nothing but white space counts as missing.
    if (out.title.empty()) return std::nullopt;
    return out;
}

std::optional<std::string> youtubeOEmbed(std::string_view link) {
    auto host = hostOf(link);
    if (!host) return std::nullopt;
    static const std::array<std::string_view, 5> hosts = {"youtu.be", "youtube.com", "www.youtube.com",
                                                          "m.youtube.com", "music.youtube.com"};
    // The whole host must equal a list entry, so other subdomains fail. hostOf has already lowered
    // it, so the case used in the link does not matter.
    if (std::find(hosts.begin(), hosts.end(), *host) == hosts.end()) return std::nullopt;
    std::string encoded;
    std::string valid = UnicodeText::sanitized(link);
    for (std::size_t i = 0; i < valid.size();) {
        std::size_t start = i;
        auto c = static_cast<UChar32>(UnicodeText::next(valid, i));
        auto mask = U_GET_GC_MASK(c);
        // Letters, marks and numbers of any script stay as they are; everything else is escaped,
        // including "-", "." and "/", which become %2D, %2E and %2F.
        if (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) {
            encoded.append(valid, start, i - start);
        } else {
            // One escape per byte, so a symbol of three UTF-8 bytes gives three escapes.
            for (std::size_t k = start; k < i; ++k) encoded += fmt::format("%{:02X}", static_cast<unsigned char>(valid[k]));
        }
    }
    return "https://www.youtube.com/oembed?format=json&url=" + encoded;
}

std::optional<std::string> imageExt(std::string_view bytes) {
    // On input shorter than the magic, substr returns what there is and the comparison fails, so
    // short or empty bytes need no check of their own.
    auto startsWith = [&](std::string_view magic) { return bytes.substr(0, magic.size()) == magic; };
    if (startsWith(std::string_view("\x89PNG\r\n\x1a\n", 8))) return "png";
    if (startsWith("\xFF\xD8\xFF")) return "jpg";
    if (startsWith("GIF87a") || startsWith("GIF89a")) return "gif";
    // Bytes 4 to 7 of a RIFF file hold its size, so the format name is read at 8. The length test
    // must come first, because substr throws when its start lies past the end.
    if (bytes.size() >= 12 && startsWith("RIFF") && bytes.substr(8, 4) == "WEBP") return "webp";
    return std::nullopt;
}

bool isPublic(std::string_view address) {
    // A colon cannot occur in dotted IPv4, so its presence picks the IPv6 rules.
    if (address.find(':') != std::string_view::npos) return isPublicV6(address);
    std::vector<unsigned> parts;
    for (std::string_view piece : UnicodeText::split(address, '.', false)) {
        // At most nine digits keep the number at or below 999999999, which stoul and the unsigned
        // type can hold.
        if (piece.size() > 9) continue;
        bool digits = true;
        for (char c : piece) digits = digits && c >= '0' && c <= '9';
        if (!digits) continue;
        unsigned value = static_cast<unsigned>(std::stoul(std::string(piece)));
        if (value <= 255) parts.push_back(value);
    }
    if (parts.size() != 4) return false;
    return isPublicV4(parts[0], parts[1], parts[2]);
}

bool isPublicV6(std::string_view address) {
    std::string_view text = address;
    if (!text.empty() && text[0] == '%') {
        auto pieces = UnicodeText::split(text, '%', false);
        text = pieces.empty() ? std::string_view() : pieces[0];
    } else {
        // Drops a zone suffix such as "%en0", which is not part of the address bytes; without a
        // "%" the whole text stays.
        text = text.substr(0, text.find('%'));
    }
    unsigned char b[16];
    if (inet_pton(AF_INET6, std::string(text).c_str(), b) != 1) return false;
    bool tenZero = true;
    for (int i = 0; i < 10; ++i) tenZero = tenZero && b[i] == 0;
    // An IPv4-mapped address (ten zero bytes, then FF FF) reaches an IPv4 host, so its embedded
    // bytes are judged by the IPv4 rules.
    if (tenZero && b[10] == 0xFF && b[11] == 0xFF) return isPublicV4(b[12], b[13], b[14]);
    if (b[0] == 0xFC || b[0] == 0xFD || b[0] == 0xFF) return false;
    if (b[0] == 0xFE && b[1] >= 0x80 && b[1] <= 0xBF) return false;
    if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0D && b[3] == 0xB8) return false;
    // Teredo (2001::/32) tunnels to an address it does not show; never public.
    if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x00 && b[3] == 0x00) return false;
    // 6to4 (2002::/16) carries an IPv4 address in its next four bytes: judge that one.
    if (b[0] == 0x20 && b[1] == 0x02) return isPublicV4(b[2], b[3], b[4]);
    // Past the exceptions above, only first bytes 0x20 to 0x3F, the global unicast block, count as
    // public. Loopback and the unspecified address begin with zero and end up refused here.
    return b[0] >= 0x20 && b[0] <= 0x3F;
}

}  // namespace vorn::URLCard
