#pragma once
// The parts of a web address that a careful fetcher checks (scheme, host, user and password), and
// resolving a reference such as a redirect's Location or a page's image against the address it came
// from, as browsers do.
#include <optional>
#include <string>

namespace vorn {

struct WebAddress {
    std::string absolute;  // the normalised address
    std::string scheme;    // lower-cased
    std::string host;      // as written (an IPv6 literal without its brackets); empty when there is none
    bool hasUser = false;
    bool hasPassword = false;

    // None when `text` is not an absolute URL.
    static std::optional<WebAddress> parse(const std::string& text);
    // `reference` made absolute against `base`; none when either does not parse.
    static std::optional<WebAddress> resolve(const std::string& base, const std::string& reference);
};

}  // namespace vorn
