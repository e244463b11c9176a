// Feeds one input to every reader of Cloudflare answers (REST lists in one and two pages, the
// envelope, paging, dates, GraphQL traffic and month usage) and to the merge of a whole read. None may
// crash, hang or overflow; refusals come back as reason texts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "VornCore/cloudflare/CloudflareDashboard.h"
#include "VornCore/cloudflare/CloudflareGraphQL.h"
#include "VornCore/cloudflare/CloudflareReadPlan.h"
#include "VornCore/cloudflare/CloudflareRest.h"

using namespace vorn::Cloudflare;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const Bodies one{body}, two{body, body};
    (void)envelope(body);
    (void)accounts(body);
    (void)totalPages(body);
    (void)date(body);
    (void)zones(two);
    (void)workers(one);
    (void)pages(two);
    (void)buckets(one);
    (void)databases(two);
    (void)namespaces(one);
    (void)tunnels(one);
    (void)subscriptions(one);
    (void)accountTraffic(body);
    (void)zoneTraffic(body);
    (void)invocations(body);
    (void)workersMonth(body, "2026-10-05");
    (void)r2Storage(body);
    (void)r2Operations(body);
    (void)d1Analytics(body, "2026-10-05");
    (void)d1Storage(body);
    (void)kvOperations(body, "2026-10-05");

    // A whole read whose every answer is this input, then everything the dashboard derives from it.
    Snapshot s;
    s.zones = zones(one).rows;
    const ReadTimes times = readTimes(1'791'158'400);
    auto plan = readPlan("acc", s.zones, times);
    mergeRead(s, plan, std::vector<Bodies>(plan.size(), one), times);
    (void)summaryLine(s);
    const Origins origins{"https://dash.cloudflare.com", "https://one.dash.cloudflare.com"};
    for (Section section : allSections) {
        (void)rows(section, s, true, origins, "acc", 1'791'158'400);
        (void)count(section, s);
        (void)summary(section, s, 1'791'158'400);
    }
    for (const auto& m : meterOrder(s.usage, s.plans)) {
        (void)meterReadout(m);
        (void)m.cost();
        (void)litCells(m);
    }
    (void)chartBars(s.traffic, 0, 0, 300, 90);
    return 0;
}
