#pragma once
// What the traffic and month usage readers share: the body of one query, and the group rows of the
// first account's dataset in an answer.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "VornCore/cloudflare/CloudflareGraphQL.h"

namespace vorn::Cloudflare {

// {"query": query, "variables": variables}, compact; empty when it cannot be written.
std::string queryBody(const char* query, nlohmann::json variables);
// viewer.accounts[0][dataset] when that is an array of objects, else empty.
std::vector<nlohmann::json> accountGroups(const GraphQLAnswer& answer, const char* dataset);

}  // namespace vorn::Cloudflare
