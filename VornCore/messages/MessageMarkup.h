#pragma once
// The text of a message bubble as values: inline Markdown read into styled runs (emphasis, strong
// emphasis, code, strike-through, links; block syntax and white space kept as typed), web and mail
// addresses found in free text, the few URL schemes that may be opened from a message, the host
// note that tells where a link labelled with other words really goes, and the body text with its
// note about attachments that did not arrive. Pure; never fails on any input.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::MessageMarkup {

struct Run {
    std::string text;
    bool emphasis = false;
    bool strong = false;
    bool code = false;
    bool strike = false;
    std::optional<std::string> link;  // the destination as written (escapes resolved)
    bool operator==(const Run&) const = default;
};

// Inline Markdown (CommonMark's inline rules with GitHub's ~~strike-through~~): the runs in order,
// adjacent runs of equal style merged. Delimiters that match nothing stay as text.
std::vector<Run> parseInline(std::string_view text);

struct DetectedLink {
    std::size_t location = 0;  // bytes of the searched text
    std::size_t length = 0;
    std::string url;  // with a scheme: "www.x.org" gives "http://www.x.org", "a@b.io" "mailto:a@b.io"
    bool operator==(const DetectedLink&) const = default;
};
// Web addresses (with a scheme, starting "www." or a bare host with a common top-level domain) and
// mail addresses in free text, left to right, not overlapping; trailing punctuation is left out.
std::vector<DetectedLink> detectLinks(std::string_view text);

// The scheme of a URL in lower case ("" without one), and its host as written (none without one).
std::string scheme(std::string_view url);
std::optional<std::string> host(std::string_view url);
// http, https, mailto, sms and tel.
bool isSafeScheme(std::string_view url);

// The host to name after a link's label: none when the label already says where the link goes.
// A label that is itself an address must name exactly the link's host; a label of words must
// contain it.
std::optional<std::string> hostNote(std::string_view label, std::string_view url);

// The bubble's body: the text, then (on a new line when there is text) "📎 N attachment(s) — open on
// the phone" for attachments counted but not delivered.
std::string bodyText(std::string_view text, long long mediaCount, std::size_t delivered);

}  // namespace vorn::MessageMarkup
