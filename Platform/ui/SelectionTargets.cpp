/*
 * Translates between the pasteboard's kit types and X selection targets, in both directions. For
 * data going out, offered names the targets and reply then makes the bytes for the one requested.
 * For data coming in, wanted picks from another program's targets, kitTypes tells what a target
 * may turn into, and item converts the bytes once they are read. No function keeps state between
 * calls; both directions share the constant names and the two Latin-1 converters below.
 */
#include "Platform/ui/SelectionTargets.h"

#include <algorithm>

#include "Platform/ui/UriList.h"
#include "Platform/ui/Pasteboard.h"

namespace vorn::SelectionTargets {

namespace {

constexpr const char* kUtf8 = "UTF8_STRING";
constexpr const char* kUriList = "text/uri-list";
constexpr const char* kPng = "image/png";
// Text by every name programs ask for it, the UTF-8 ones first.
const std::vector<std::string> kTextTargets = {kUtf8, "text/plain;charset=utf-8", "TEXT", "STRING", "text/plain"};

bool has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Splits at line feeds and drops empty lines, so "a\n\nb\n" gives "a" and "b". A last line without
// a line feed still counts, and a carriage return stays part of its line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace

std::vector<std::string> offered(const std::vector<std::string>& kitTypes) {
    std::vector<std::string> out;
    // Targets follow the order of the caller's types, and a type with no X name here adds nothing.
    for (const auto& type : kitTypes) {
        if (type == PasteboardType::string) out.insert(out.end(), kTextTargets.begin(), kTextTargets.end());
        else if (type == PasteboardType::fileURL) out.push_back(kUriList);
        else if (type == PasteboardType::png) out.push_back(kPng);
    }
    return out;
}

std::optional<Reply> reply(const std::string& target,
                           const std::function<std::optional<std::string>(const std::string& kitType)>& data) {
    if (has(kTextTargets, target)) {
        auto text = data(PasteboardType::string);
        if (!text) return std::nullopt;
        // STRING is also in kTextTargets, so it has to be answered before the shared return below,
        // which passes the UTF-8 bytes on unconverted.
        if (target == "STRING") return Reply{"STRING", latin1FromUtf8(*text)};
        // TEXT may be answered in any encoding: UTF-8, which is what the UTF-8 names get too.
        return Reply{target == "TEXT" ? kUtf8 : target, std::move(*text)};
    }
    if (target == kUriList) {
        auto urls = data(PasteboardType::fileURL);
        if (!urls) return std::nullopt;
        // Several file URLs travel as one string with a URL on each line, the same form that item
        // builds for incoming files.
        return Reply{kUriList, UriList::format(lines(*urls))};
    }
    if (target == kPng) {
        auto png = data(PasteboardType::png);
        if (!png) return std::nullopt;
        return Reply{kPng, std::move(*png)};
    }
    return std::nullopt;
}

std::vector<std::string> wanted(const std::vector<std::string>& offeredTargets) {
    std::vector<std::string> out;
    // Stops at the first match, so the same text is not fetched twice: an offer of STRING,
    // UTF8_STRING and image/png gives UTF8_STRING and image/png.
    for (const char* text : {kUtf8, "text/plain;charset=utf-8", "STRING"})
        if (has(offeredTargets, text)) {
            out.push_back(text);
            break;
        }
    for (const char* other : {kUriList, kPng})
        if (has(offeredTargets, other)) out.push_back(other);
    return out;
}

std::vector<std::string> kitTypes(const std::string& target) {
    if (target == "STRING" || has(kTextTargets, target)) return {PasteboardType::string};
    if (target == kPng) return {PasteboardType::png};
    if (target == kUriList) return {PasteboardType::fileURL, PasteboardType::URL};
    return {};
}

Result<std::pair<std::string, std::string>, std::string> item(const std::string& target, std::string_view bytes) {
    // Must come before the kTextTargets test, which STRING would pass too: its Latin-1 bytes would
    // then be stored as if they were UTF-8.
    if (target == "STRING") return std::pair{std::string(PasteboardType::string), utf8FromLatin1(bytes)};
    if (has(kTextTargets, target)) return std::pair{std::string(PasteboardType::string), std::string(bytes)};
    if (target == kPng) return std::pair{std::string(PasteboardType::png), std::string(bytes)};
    // Past this line the target can only be a uri-list.
    if (target != kUriList) return unexpected("the pasteboard takes no " + target);
    auto uris = UriList::parse(bytes);
    if (!uris) return unexpected(uris.error());
    std::string files, first;
    for (const auto& uri : *uris) {
        // Matches "file:" only at the very start of the URI. Files are joined by line feeds with
        // none at the end; of the other URIs just the first is kept.
        if (uri.rfind("file:", 0) == 0) files += (files.empty() ? "" : "\n") + uri;
        else if (first.empty()) first = uri;
    }
    // Files win over any other URI: a list of one web address and two files becomes the two files,
    // and the web address is dropped.
    if (!files.empty()) return std::pair{std::string(PasteboardType::fileURL), files};
    if (!first.empty()) return std::pair{std::string(PasteboardType::URL), first};
    // Reached when the list parsed well but held no entries, or only empty ones.
    return unexpected(std::string("the uri-list names nothing"));
}

std::string latin1FromUtf8(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        // Plain char may be signed, which would make bytes from 0x80 up negative and let them pass
        // the ASCII test.
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        // A two-byte sequence C2..C3 carries U+0080..U+00FF; anything else has no Latin-1 form.
        size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // The length check comes first and guards the loop, so a sequence cut off by the end of
        // the text is not read past its last byte. Each following byte must have the form
        // 10xxxxxx.
        bool whole = i + length <= utf8.size();
        for (size_t k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
        // The lead byte's low two bits become the top bits of the result: C3 A9 gives C0 | 29 =
        // E9.
        if (whole && length == 2 && (c == 0xC2 || c == 0xC3))
            out += char(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
        else out += '?';
        // A whole sequence is skipped at once and leaves a single '?', as E2 82 AC does. A broken
        // one advances by one byte, so E2 82 at the end of the text leaves two.
        i += whole ? length : 1;
    }
    return out;
}

std::string utf8FromLatin1(std::string_view latin1) {
    std::string out;
    for (const auto ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) out += char(c);
        else {
            // Splits the byte into its top two and low six bits: E9 becomes C3 A9, the reverse of
            // latin1FromUtf8. Any byte converts, so this cannot fail.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace vorn::SelectionTargets
