// The month usage queries (Workers, R2 storage and operations, D1 rows and storage, KV operations)
// and their readers. Dates are UTC texts of one form, so "<" between two of them orders them in time.
#include <functional>

#include "VornCore/cloudflare/CloudflareGraphQL.h"
#include "VornCore/cloudflare/CloudflareJson.h"
#include "VornCore/cloudflare/CloudflareQueryBody.h"

namespace vorn::Cloudflare {

using nlohmann::json;

namespace {

// nullopt covers a missing block, a missing key and a value that is not text. Comparing it with a
// date string gives false, so callers can write dim(row, "date") == today without a separate test.
std::optional<std::string> dim(const json& row, const char* key) {
    const json* dimensions = field::object(row, "dimensions");
    return dimensions ? field::text(*dimensions, key) : std::nullopt;
}

// Reads one number from a block such as "sum" or "max"; a missing block counts as 0, like a
// missing key.
int64_t num(const json& row, const char* block, const char* key) {
    const json* values = field::object(row, block);
    return values ? field::whole(*values, key) : 0;
}

// The keys "a" and "s" must match the $a and $s that each query text declares.
std::string body(const char* query, const std::string& account, const std::string& since) {
    return queryBody(query, {{"a", account}, {"s", since}});
}

}  // namespace

// Asks for the date with each row so that workersMonth can get both the month's total and today's
// share from one answer.
std::string workersMonthQuery(const std::string& account, const std::string& monthStart) {
    return body("query($a:String!,$s:Date!){viewer{accounts(filter:{accountTag:$a}){workersInvocationsAdaptive(limit:1000,"
                "filter:{date_geq:$s}){sum{requests} dimensions{date}}}}}",
                account, monthStart);
}

// Newest samples come first, so if the row limit cuts the answer, the oldest samples are lost and
// r2Storage still sees the latest ones.
std::string r2StorageQuery(const std::string& account, const std::string& since) {
    return body("query($a:String!,$s:Time!){viewer{accounts(filter:{accountTag:$a}){r2StorageAdaptiveGroups(limit:1000,"
                "filter:{datetime_geq:$s},orderBy:[datetime_DESC]){max{objectCount payloadSize metadataSize} "
                "dimensions{bucketName datetime}}}}}",
                account, since);
}

// Turns "yyyy-MM-01" into "yyyy-MM-01T00:00:00Z", so the count starts at midnight UTC on the first
// of the month.
std::string r2OperationsQuery(const std::string& account, const std::string& monthStart) {
    // This dataset filters on a time, not a date.
    return body("query($a:String!,$s:Time!){viewer{accounts(filter:{accountTag:$a}){r2OperationsAdaptiveGroups(limit:1000,"
                "filter:{datetime_geq:$s}){sum{requests} dimensions{actionType bucketName}}}}}",
                account, monthStart + "T00:00:00Z");
}

// Rows are split by date and database: 100 databases active on 31 days can take 3,100 of the 5,000
// rows.
std::string d1AnalyticsQuery(const std::string& account, const std::string& monthStart) {
    return body("query($a:String!,$s:Date!){viewer{accounts(filter:{accountTag:$a}){d1AnalyticsAdaptiveGroups(limit:5000,"
                "filter:{date_geq:$s}){sum{rowsRead rowsWritten} dimensions{date databaseId}}}}}",
                account, monthStart);
}

// Descending dates put each database's newest size first, so a cut at the row limit drops older
// days.
std::string d1StorageQuery(const std::string& account, const std::string& since) {
    return body("query($a:String!,$s:Date!){viewer{accounts(filter:{accountTag:$a}){d1StorageAdaptiveGroups(limit:1000,"
                "filter:{date_geq:$s},orderBy:[date_DESC]){max{databaseSizeBytes} dimensions{date databaseId}}}}}",
                account, since);
}

std::string kvOperationsQuery(const std::string& account, const std::string& monthStart) {
    return body("query($a:String!,$s:Date!){viewer{accounts(filter:{accountTag:$a}){kvOperationsAdaptiveGroups(limit:1000,"
                "filter:{date_geq:$s}){sum{requests} dimensions{date actionType}}}}}",
                account, monthStart);
}

// Names are compared exactly, including case. This set and classB share no name, so the order in
// which r2Operations tests them does not matter.
const std::set<std::string>& classA() {
    static const std::set<std::string> names{"ListBuckets",
                                             "PutBucket",
                                             "ListObjects",
                                             "PutObject",
                                             "CopyObject",
                                             "CompleteMultipartUpload",
                                             "CreateMultipartUpload",
                                             "LifecycleStorageTierTransition",
                                             "ListMultipartUploads",
                                             "UploadPart",
                                             "UploadPartCopy",
                                             "ListParts",
                                             "PutBucketEncryption",
                                             "PutBucketCors",
                                             "PutBucketLifecycleConfiguration"};
    return names;
}

const std::set<std::string>& classB() {
    static const std::set<std::string> names{"HeadBucket",          "HeadObject",        "GetObject",
                                             "UsageSummary",        "GetBucketEncryption", "GetBucketLocation",
                                             "GetBucketCors",       "GetBucketLifecycleConfiguration"};
    return names;
}

// Each row counts towards the month, even one without a date; only rows dated today count towards
// today as well. Rows of 100 for yesterday and 40 for today give month 140 and today 40.
WorkersMonthRead workersMonth(std::string_view answer, const std::string& today) {
    GraphQLAnswer a = graphQL(answer);
    WorkersMonthRead out{0, 0, a.error};
    for (const auto& row : accountGroups(a, "workersInvocationsAdaptive")) {
        const int64_t requests = num(row, "sum", "requests");
        out.month = saturatingAdd(out.month, requests);
        if (dim(row, "date") == today) out.today = saturatingAdd(out.today, requests);
    }
    return out;
}

// Stored size is a level, not a flow, so samples are not added up: for each bucket the latest one
// wins. Samples of 500 bytes at 10:00 and 700 at 11:00 give 700.
R2StorageRead r2Storage(std::string_view answer) {
    GraphQLAnswer a = graphQL(answer);
    R2StorageRead out{{}, {}, a.error};
    std::map<std::string, std::string> sampled;  // bucket → date-time of the sample kept
    for (const auto& row : accountGroups(a, "r2StorageAdaptiveGroups")) {
        auto bucket = dim(row, "bucketName");
        auto when = dim(row, "datetime");
        if (!bucket || !when) continue;
        auto kept = sampled.find(*bucket);
        // Skips a row unless it is strictly newer than the one kept, so on equal times the first
        // row stays. The comparison makes the result independent of the order of the rows.
        if (kept != sampled.end() && !(kept->second < *when)) continue;
        sampled[*bucket] = *when;
        // A bucket's size is its payload plus its metadata: 900 and 100 give 1000. Both this and
        // the object count come from the same sample.
        out.bytes[*bucket] = num(row, "max", "payloadSize") + num(row, "max", "metadataSize");
        out.objects[*bucket] = num(row, "max", "objectCount");
    }
    return out;
}

// Splits requests per bucket into the two billing classes. A bucket gets an entry in a class only
// once it has a row of that class, so readers of the maps must expect missing buckets.
R2OperationsRead r2Operations(std::string_view answer) {
    GraphQLAnswer a = graphQL(answer);
    R2OperationsRead out{{}, {}, a.error};
    for (const auto& row : accountGroups(a, "r2OperationsAdaptiveGroups")) {
        auto action = dim(row, "actionType");
        auto bucket = dim(row, "bucketName");
        if (!action || !bucket) continue;
        const int64_t requests = num(row, "sum", "requests");
        // operator[] creates a bucket's count at 0 on first use, so the first addition needs no
        // special case.
        if (classA().count(*action)) out.classA[*bucket] = saturatingAdd(out.classA[*bucket], requests);
        else if (classB().count(*action)) out.classB[*bucket] = saturatingAdd(out.classB[*bucket], requests);
    }
    return out;
}

// Fills per-database maps for the month, but a single pair of sums over all databases for today. A
// row without a database id is left out of both, unlike in workersMonth, where nothing but the
// date is looked up.
D1AnalyticsRead d1Analytics(std::string_view answer, const std::string& today) {
    GraphQLAnswer a = graphQL(answer);
    D1AnalyticsRead out{{}, {}, 0, 0, a.error};
    for (const auto& row : accountGroups(a, "d1AnalyticsAdaptiveGroups")) {
        auto database = dim(row, "databaseId");
        if (!database) continue;
        const int64_t read = num(row, "sum", "rowsRead"), written = num(row, "sum", "rowsWritten");
        out.read[*database] = saturatingAdd(out.read[*database], read);
        out.written[*database] = saturatingAdd(out.written[*database], written);
        // Today's rows are already in the month maps above; this adds them a second time to the
        // separate daily sums.
        if (dim(row, "date") == today) {
            out.readToday = saturatingAdd(out.readToday, read);
            out.writtenToday = saturatingAdd(out.writtenToday, written);
        }
    }
    return out;
}

// Works like r2Storage with days in place of times: the size of the newest day replaces older ones
// and is never added to them.
D1StorageRead d1Storage(std::string_view answer) {
    GraphQLAnswer a = graphQL(answer);
    D1StorageRead out{{}, a.error};
    std::map<std::string, std::string> sampled;  // database → the day kept
    for (const auto& row : accountGroups(a, "d1StorageAdaptiveGroups")) {
        auto database = dim(row, "databaseId");
        auto day = dim(row, "date");
        if (!database || !day) continue;
        auto kept = sampled.find(*database);
        // When two rows share a day, the first one is kept.
        if (kept != sampled.end() && !(kept->second < *day)) continue;
        sampled[*database] = *day;
        out.bytes[*database] = num(row, "max", "databaseSizeBytes");
    }
    return out;
}

// Counts per action type, without grouping the actions. An action with no row for today is missing
// from the today map, though it can be in the month map.
KVOperationsRead kvOperations(std::string_view answer, const std::string& today) {
    GraphQLAnswer a = graphQL(answer);
    KVOperationsRead out{{}, {}, a.error};
    for (const auto& row : accountGroups(a, "kvOperationsAdaptiveGroups")) {
        auto action = dim(row, "actionType");
        if (!action) continue;
        const int64_t requests = num(row, "sum", "requests");
        out.month[*action] = saturatingAdd(out.month[*action], requests);
        if (dim(row, "date") == today) out.today[*action] = saturatingAdd(out.today[*action], requests);
    }
    return out;
}

}  // namespace vorn::Cloudflare
