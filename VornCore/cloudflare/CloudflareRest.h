#pragma once
// Readers of the Cloudflare v4 REST answers: the envelope every answer shares, one reader per list
// endpoint, the date rule, the subscriptions reader and the paging the lists report. Pure functions
// of the body bytes: they never throw, log or retry; a refusal comes back as a reason text, which
// the client files under the section's label. A list may arrive in several pages: the readers take
// the bodies of all pages read, in page order, and sort after joining them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "VornCore/cloudflare/Cloudflare.h"

namespace vorn::Cloudflare {

template <class T>
struct Read {
    std::vector<T> rows;
    std::optional<std::string> error;
};

struct Envelope {
    std::optional<nlohmann::json> result;
    std::optional<std::string> error;
};

// The bodies of one list's pages, first page first.
using Bodies = std::vector<std::string>;

Envelope envelope(std::string_view body);
// The result's objects when it is an array of objects only.
Read<nlohmann::json> rows(std::string_view body);

Read<Account> accounts(std::string_view body);
Read<Zone> zones(const Bodies& pages);
Read<Worker> workers(const Bodies& pages);
Read<Pages> pages(const Bodies& pages);
Read<Bucket> buckets(const Bodies& pages);
Read<Database> databases(const Bodies& pages);
Read<Namespace> namespaces(const Bodies& pages);
Read<Tunnel> tunnels(const Bodies& pages);
Read<Subscription> subscriptions(const Bodies& pages);

// An ISO 8601 internet date-time with its fractional seconds dropped, as whole seconds since 1970;
// none without a zone designator or when it does not parse.
std::optional<double> date(const std::optional<std::string>& text);

// How many pages the answer's `result_info` reports (`total_pages`, else `total_count` over
// `per_page`); 1 when it reports none or the answer is a refusal.
int totalPages(std::string_view body);
// The path of page `page` (from 2) of a list path.
std::string pagePath(const std::string& path, int page);

}  // namespace vorn::Cloudflare
