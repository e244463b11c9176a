/*
 * Splits a web address into its parts and resolves references, leaving the URL rules to libcurl's
 * URL parser. parse and resolve load a handle, and read copies the parts out before the handle is
 * freed.
 */
#include "Platform/net/WebAddress.h"

#include <curl/curl.h>

namespace vorn {

namespace {

// Copies the part so that libcurl's string can be freed here; an absent part gives none.
std::optional<std::string> part(CURLU* url, CURLUPart which) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK || !text) return std::nullopt;
    std::string out(text);
    curl_free(text);
    return out;
}

// Only the whole address and the scheme are required; a missing host just stays empty.
std::optional<WebAddress> read(CURLU* url) {
    WebAddress out;
    auto absolute = part(url, CURLUPART_URL);
    auto scheme = part(url, CURLUPART_SCHEME);
    if (!absolute || !scheme) return std::nullopt;
    out.absolute = *absolute;
    for (char c : *scheme) out.scheme += (c >= 'A' && c <= 'Z') ? char(c | 0x20) : c;
    if (auto host = part(url, CURLUPART_HOST)) {
        out.host = *host;
        // "[::1]" becomes "::1"; the size test keeps front and back away from an empty string.
        if (out.host.size() >= 2 && out.host.front() == '[' && out.host.back() == ']')
            out.host = out.host.substr(1, out.host.size() - 2);
    }
    out.hasUser = part(url, CURLUPART_USER).has_value();
    out.hasPassword = part(url, CURLUPART_PASSWORD).has_value();
    return out;
}

// Non-ASCII and blanks are percent-encoded rather than refused, as a browser would send them.
constexpr unsigned kFlags = CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE;

}  // namespace

std::optional<WebAddress> WebAddress::parse(const std::string& text) {
    CURLU* url = curl_url();
    if (!url) return std::nullopt;
    std::optional<WebAddress> out;
    // Text that libcurl refuses, such as a relative URL on this empty handle, leaves the result
    // empty.
    if (curl_url_set(url, CURLUPART_URL, text.c_str(), kFlags) == CURLUE_OK) out = read(url);
    curl_url_cleanup(url);
    return out;
}

std::optional<WebAddress> WebAddress::resolve(const std::string& base, const std::string& reference) {
    CURLU* url = curl_url();
    if (!url) return std::nullopt;
    std::optional<WebAddress> out;
    // Setting a relative URL on a handle that holds an absolute one resolves it against that one.
    if (curl_url_set(url, CURLUPART_URL, base.c_str(), kFlags) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_URL, reference.c_str(), kFlags) == CURLUE_OK)
        out = read(url);
    curl_url_cleanup(url);
    return out;
}

}  // namespace vorn
