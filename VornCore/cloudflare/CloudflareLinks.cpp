/*
 * Builds page links by joining a configured origin, the percent-encoded account and a fixed path.
 * Each finished link passes through isWebURL, so an unusable origin gives nullopt instead of a
 * broken link.
 */
#include "VornCore/cloudflare/CloudflareLinks.h"

#include <cctype>

namespace vorn::Cloudflare {

namespace {

// The encoded segments are plain ASCII already, so a rejection here comes from the origin; an
// empty one, for instance, leaves text that starts with "/".
std::optional<std::string> checked(std::string text) {
    if (!isWebURL(text)) return std::nullopt;
    return text;
}

std::string accountHome(const Origins& origins, const std::string& account) {
    return origins.dashboard + "/" + pathSegment(account);
}

}  // namespace

std::string pathSegment(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // unsigned char matters twice: isalnum is undefined for negative values, and the shift below
    // must give an index from 0 to 15. "#" is 0x23, so it becomes "%23"; "/" becomes "%2F" and
    // cannot start a new segment.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The scheme is matched in lower case only, and the character after it must not be one that would
// leave the host empty.
bool isWebURL(const std::string& text) {
    std::string rest;
    if (text.rfind("https://", 0) == 0) rest = text.substr(8);
    else if (text.rfind("http://", 0) == 0) rest = text.substr(7);
    else return false;
    if (rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#' || rest[0] == ':') return false;
    // Bytes from 0x7f up are refused as well, so non-ASCII text passes only when percent-encoded.
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7f) return false;
    return true;
}

std::optional<std::string> dashURL(const Origins& origins, const std::string& account, const DashTarget& t) {
    const std::string home = accountHome(origins, account);
    if (t.zone) return checked(home + "/" + pathSegment(*t.zone));
    if (t.worker) return checked(home + "/workers/services/view/" + pathSegment(*t.worker) + "/production");
    if (t.pages) return checked(home + "/pages/view/" + pathSegment(*t.pages));
    if (t.bucket) return checked(home + "/r2/default/buckets/" + pathSegment(*t.bucket));
    if (t.database) return checked(home + "/workers/d1/databases/" + pathSegment(*t.database));
    // Tunnels live under the Zero Trust origin, so this link does not start from home.
    if (t.tunnels) return checked(origins.zeroTrust + "/" + pathSegment(account) + "/networks/tunnels");
    return checked(home);
}

std::optional<std::string> namespaceURL(const Origins& origins, const std::string& account, const std::string& id) {
    return checked(accountHome(origins, account) + "/workers/kv/namespaces/" + pathSegment(id));
}

std::optional<std::string> workersAndPagesURL(const Origins& origins, const std::string& account) {
    return checked(accountHome(origins, account) + "/workers-and-pages");
}

std::optional<std::string> billingURL(const Origins& origins, const std::string& account) {
    return checked(accountHome(origins, account) + "/billing");
}

}  // namespace vorn::Cloudflare
