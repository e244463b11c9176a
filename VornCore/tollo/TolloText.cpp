// The small texts of the fleet-comms view: decision lines, actor names, ages, web-console addresses
// and the reading of the tool's doctor report.
#include <nlohmann/json.hpp>

#include "VornCore/text/UnicodeText.h"
#include "VornCore/text/Url.h"
#include "VornCore/tollo/Tollo.h"
#include "VornCore/transcripts/Json.h"

namespace vorn::Tollo {

namespace {

// Lists the bytes that need no quoting in a shell word. Blanks, quotes, $, *, ~ and every byte of
// a non-ASCII character fail the test, so a value holding one of them gets quoted.
bool plainWordChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("._:@%+=,/-").find(char(c)) != std::string_view::npos;
}

// Quoting keeps a line break inside its argument but would still spread the command over several
// lines, and a NUL cannot be part of a program argument at all, so decideLine refuses both instead
// of quoting them.
bool lineSafe(std::string_view value) {
    return value.find('\0') == std::string_view::npos && value.find('\n') == std::string_view::npos &&
           value.find('\r') == std::string_view::npos;
}

}  // namespace

// Within single quotes a shell treats only the quote itself as special. Each one therefore closes
// the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty value
// gives ''.
std::string shellQuoted(std::string_view value) {
    std::string out = "'";
    for (char c : value) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string shellWord(std::string_view value) {
    // An empty value counts as not plain, because a bare empty word would vanish from the command
    // and the option before it would take the next word as its value.
    bool plain = !value.empty();
    for (unsigned char c : value) plain = plain && plainWordChar(c);
    return plain ? std::string(value) : shellQuoted(value);
}

// The line is pasted into agent sessions and served to agents: a value must stay one argument and
// never become a command of its own.
std::optional<std::string> decideLine(const Decision& decision, std::string_view choice, std::string_view channel) {
    if (!lineSafe(decision.nonce) || !lineSafe(choice) || !lineSafe(channel)) return std::nullopt;
    return "tollo decide --nonce " + shellWord(decision.nonce) + " --choice " + shellWord(choice) + " --channel " +
           shellWord(channel);
}

// Leading colons are skipped for the search only. "agent:bob" gives "bob" and ":a:b:c" gives
// "b:c", while "bob", ":bob" and "agent:" have no second part and come back unchanged.
std::string who(std::string_view actor) {
    std::string_view rest = actor;
    while (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
    const size_t colon = rest.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= rest.size()) return std::string(actor);
    return std::string(rest.substr(colon + 1));
}

// Division drops the remainder: 59 is "59S", 60 is "1M" and 3599 is "59M". Hours run on to "47H",
// so days start at "2D" and "1D" never appears. An unknown age shows as a dash.
std::string age(std::optional<int64_t> seconds) {
    if (!seconds) return "\u2014";
    const int64_t s = *seconds;
    if (s <= 59) return std::to_string(s) + "S";
    if (s <= 3599) return std::to_string(s / 60) + "M";
    if (s <= 172799) return std::to_string(s / 3600) + "H";
    return std::to_string(s / 86400) + "D";
}

std::optional<std::string> webURL(std::string_view base, const std::optional<std::string>& channel) {
    std::string text(base);
    // One closing slash is dropped so that adding the channel route does not double it.
    if (!text.empty() && text.back() == '/') text.pop_back();
    if (channel) {
        static constexpr char hex[] = "0123456789ABCDEF";
        text += "/#/c/";
        // Works byte by byte, so a character of several UTF-8 bytes becomes several escapes: C3 A9
        // gives %C3%A9. The percent sign is not in the kept set and turns into %25, which keeps a
        // channel's own "%20" apart from a blank.
        for (unsigned char c : *channel) {
            const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              std::string_view("!$&'()*+,-./:=_~@").find(char(c)) != std::string_view::npos;
            if (keep) {
                text += char(c);
            } else {
                text += '%';
                text += hex[c >> 4];
                text += hex[c & 15];
            }
        }
    }
    auto url = Url::parse(text);
    if (!url) return std::nullopt;
    return url->absolute();
}

// Reports the first check whose severity is something other than "ok", with its fix if it has one.
// Unreadable output, a missing list and a list with no such check all give the same empty result,
// so callers cannot tell them apart.
std::optional<std::pair<std::string, std::optional<std::string>>> doctorFix(std::string_view bytes) {
    auto doc = JsonPick::parseObject(bytes);
    if (!doc) return std::nullopt;
    const nlohmann::json* checks = JsonPick::objectList(*doc, "checks");
    if (!checks) return std::nullopt;
    for (const auto& check : *checks) {
        const std::string* severity = JsonPick::string(check, "severity");
        if (!severity || *severity == "ok") continue;
        const std::string* code = JsonPick::string(check, "code");
        const std::string* detail = JsonPick::string(check, "detail");
        const std::string* fix = JsonPick::string(check, "fix");
        return std::make_pair((code ? *code : std::string("CHECK")) + ": " + (detail ? *detail : std::string()),
                              fix ? std::optional<std::string>(*fix) : std::nullopt);
    }
    return std::nullopt;
}

std::string envelopeFileName(std::string_view channel, int64_t seq) {
    static constexpr char hex[] = "0123456789ABCDEF";
    const std::string tail = "-" + std::to_string(seq) + ".md";
    // The whole name stays within 200 bytes, and the number's tail is reserved first so that it
    // survives a long channel: "-42.md" leaves 194. The longest tail has 24 bytes, so the
    // subtraction cannot wrap.
    const size_t room = 200 - tail.size();
    std::string name;
    for (unsigned char c : channel) {
        std::string piece;
        if (c == '/')
            piece = "_";
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-')
            piece = std::string(1, char(c));
        else
            piece = {'%', hex[c >> 4], hex[c & 15]};
        // Stops before a piece that would not fit whole, so a name never ends in half an escape.
        // As "/" becomes "_" and "_" becomes %5F, names that are not cut short stay distinct.
        if (name.size() + piece.size() > room) break;
        name += piece;
    }
    return name + tail;
}

std::string errorDetail(std::string_view standardError) {
    const std::string text = UnicodeText::sanitized(standardError);
    std::vector<std::string> lines;
    size_t begin = 0;
    // The bound includes text.size() so that a last line without a line break is read too; begin
    // then moves one past the size and ends the loop.
    while (begin <= text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(begin, end - begin);
        if (!line.empty() && !line.starts_with("tollo: TOLLO_* env incomplete")) lines.push_back(std::move(line));
        begin = end + 1;
    }
    std::string out;
    // Keeps the last two lines, so five lines start at index 3. The test guards the unsigned
    // subtraction when there are fewer than two.
    const size_t from = lines.size() > 2 ? lines.size() - 2 : 0;
    for (size_t i = from; i < lines.size(); ++i) out += (i > from ? " \u00b7 " : "") + lines[i];
    return std::string(UnicodeText::characterPrefix(out, 300));
}

// Only a first line that already holds the " · " separator is taken for an envelope heading and
// gets the channel put before it; anything else is returned as printed.
std::string envelopeText(std::string_view channel, std::string_view printed) {
    const size_t end = printed.find('\n');
    const std::string_view first = printed.substr(0, end);
    if (first.find(" \u00b7 ") == std::string_view::npos) return std::string(printed);
    return "> #" + std::string(channel) + " \u00b7 " + std::string(printed);
}

}  // namespace vorn::Tollo
