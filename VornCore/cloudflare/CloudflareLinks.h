#pragma once
// Links into the Cloudflare dashboard and the Zero Trust dashboard. Every name that goes into a
// path (account, zone, worker, project, bucket, database, namespace) is percent-encoded as one
// segment, so a name holding a blank, "#", "?" or "%" still leads to its own page.
#include <optional>
#include <string>

namespace vorn::Cloudflare {

struct Origins {
    std::string dashboard;  // "https://dash.cloudflare.com", no trailing "/"
    std::string zeroTrust;  // "https://one.dash.cloudflare.com"
};

// What a link leads to; the first one given of zone, worker, pages, bucket, database decides, then
// tunnels; none of them is the account's home page.
struct DashTarget {
    std::optional<std::string> zone{}, worker{}, pages{}, bucket{}, database{};
    bool tunnels = false;
};

std::optional<std::string> dashURL(const Origins& origins, const std::string& account, const DashTarget& target = {});
// A Workers KV namespace's page.
std::optional<std::string> namespaceURL(const Origins& origins, const std::string& account, const std::string& id);
// The Workers and Pages overview.
std::optional<std::string> workersAndPagesURL(const Origins& origins, const std::string& account);
// The account's billing page.
std::optional<std::string> billingURL(const Origins& origins, const std::string& account);

// One path segment: every byte but letters, digits and "-._~" as %XX.
std::string pathSegment(const std::string& text);
// Whether the text is an absolute http or https URL with a host and no blanks or control characters.
bool isWebURL(const std::string& text);

}  // namespace vorn::Cloudflare
