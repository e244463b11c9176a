/*
 * Turns the raw bodies of Cloudflare REST answers into typed rows. A body first passes through
 * envelope(), which separates the result from a refusal; rows() then accepts only an array of
 * objects, and joined() runs an endpoint's converter over page after page, dropping the rows it
 * turns down. Readers that sort do so after the join, so their order holds across pages. buckets()
 * walks the pages itself because its list sits one level deeper in the result. No state is kept
 * between calls.
 */
#include "VornCore/cloudflare/CloudflareRest.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "VornCore/cloudflare/CloudflareJson.h"

namespace vorn::Cloudflare {

using nlohmann::json;

namespace {

// The plain text of an error's code or message: a number as its digits, a text unchanged.
std::string plain(const json* value) {
    // An absent member and a JSON null both become empty text, so errorText() can join its two
    // parts without checking them.
    if (!value || value->is_null()) return "";
    if (value->is_string()) return value->get<std::string>();
    return value->dump();
}

// Joins code and message with a space, then trims, so a missing part leaves no stray blank: code
// 7003 without a message gives "7003", and neither gives "".
std::string errorText(const json& entry) {
    std::string text = plain(field::member(entry, "code")) + " " + plain(field::member(entry, "message"));
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The rows of every page, joined; a page that fails ends the list with its reason, and the rows of
// the pages before it stay.
template <class T, class Convert>
Read<T> joined(const Bodies& pages, Convert convert) {
    Read<T> out;
    for (const auto& body : pages) {
        // A page whose result has another shape yields no rows and no error, so the loop simply
        // goes on to the next page.
        auto page = rows(body);
        if (page.error) {
            out.error = page.error;
            break;
        }
        for (const auto& row : page.rows)
            if (auto value = convert(row)) out.rows.push_back(std::move(*value));
    }
    return out;
}

// Newest first; rows without a time last; equal times keep their order.
template <class T>
void newestFirst(std::vector<T>& rows, std::optional<double> T::*stamp) {
    // The stable sort is what keeps rows with equal times in their incoming order.
    std::stable_sort(rows.begin(), rows.end(), [stamp](const T& a, const T& b) {
        const auto& x = a.*stamp;
        const auto& y = b.*stamp;
        // With no time on y, x goes first only if it has one. Two rows without times thus count as
        // equal, as the strict ordering required by the sort demands.
        if (!y) return bool(x);
        return x && *x > *y;
    });
}

bool endsWith(const std::string& text, std::string_view suffix) {
    // The size test must come first, since the unsigned subtraction would wrap for a text shorter
    // than the suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Reads exactly n decimal digits starting at `at`: digits("2024-05", 5, 2) gives 5. A text that is
// too short or holds another character gives -1, which callers catch with their lower bounds.
int digits(std::string_view text, std::size_t at, std::size_t n) {
    if (at + n > text.size()) return -1;
    int value = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        // The cast is needed because isdigit is undefined for negative char values, which bytes
        // outside ASCII can be.
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

// Ends in one of three states: a result, an error, or neither when a success carries no result.
// Callers have to test both fields before they use the result.
Envelope envelope(std::string_view body) {
    // With exceptions switched off, malformed input comes back as a discarded value instead of
    // throwing.
    json doc = json::parse(body.begin(), body.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return {std::nullopt, "not JSON"};
    const json* success = field::member(doc, "success");
    // Only a JSON boolean true counts as success; the text "true" or the number 1 is handled as a
    // refusal.
    if (success && success->is_boolean() && success->get<bool>()) {
        const json* result = field::member(doc, "result");
        if (result) return {*result, std::nullopt};
        return {};
    }
    const json* errors = field::member(doc, "errors");
    // Only the first error is reported. Its text may be empty, but the optional is still set, so
    // callers testing for an error still see the refusal.
    if (errors && field::arrayOfObjects(*errors) && !errors->empty()) return {std::nullopt, errorText(errors->front())};
    return {std::nullopt, "refused"};
}

Read<json> rows(std::string_view body) {
    Envelope e = envelope(body);
    if (e.error) return {{}, e.error};
    // An unexpected shape reads as an empty list, not as an error; a single element that is no
    // object empties the whole page.
    if (!e.result || !e.result->is_array() || !field::arrayOfObjects(*e.result)) return {};
    return {std::vector<json>(e.result->begin(), e.result->end()), std::nullopt};
}

Read<Account> accounts(std::string_view body) {
    // The one body is wrapped as a list of one page so that joined() can serve here too. An
    // account without a name shows its id instead.
    return joined<Account>(Bodies{std::string(body)}, [](const json& row) -> std::optional<Account> {
        auto id = field::text(row, "id");
        if (!id) return std::nullopt;
        return Account{*id, field::text(row, "name").value_or(*id)};
    });
}

Read<Zone> zones(const Bodies& pages) {
    auto out = joined<Zone>(pages, [](const json& row) -> std::optional<Zone> {
        auto id = field::text(row, "id");
        auto name = field::text(row, "name");
        // Id and name are required and a row lacking either is dropped; the other fields fall back
        // to placeholders.
        if (!id || !name) return std::nullopt;
        const json* plan = field::object(row, "plan");
        const json* paused = field::member(row, "paused");
        return Zone{*id, *name, field::text(row, "status").value_or("?"),
                    plan ? field::text(*plan, "name").value_or("\u2014") : "\u2014",
                    paused && paused->is_boolean() && paused->get<bool>()};
    });
    // Names compare byte by byte, so upper case sorts before lower case.
    std::stable_sort(out.rows.begin(), out.rows.end(), [](const Zone& a, const Zone& b) { return a.name < b.name; });
    return out;
}

Read<Worker> workers(const Bodies& pages) {
    auto out = joined<Worker>(pages, [](const json& row) -> std::optional<Worker> {
        auto id = field::text(row, "id");
        if (!id) return std::nullopt;
        // Only the id and the modification time come from the row; the last two fields start out
        // empty.
        return Worker{*id, date(field::text(row, "modified_on")), std::nullopt, std::nullopt};
    });
    newestFirst(out.rows, &Worker::modified);
    return out;
}

Read<Pages> pages(const Bodies& bodies) {
    auto out = joined<Pages>(bodies, [](const json& row) -> std::optional<Pages> {
        auto name = field::text(row, "name");
        if (!name) return std::nullopt;
        Pages project{*name, {}, std::nullopt, std::nullopt};
        if (const json* domains = field::member(row, "domains"); domains && domains->is_array()) {
            // Domains are taken all or none: one entry that is not text leaves the project's list
            // empty.
            bool allText = true;
            for (const auto& d : *domains) allText = allText && d.is_string();
            if (allText)
                for (const auto& d : *domains) project.domains.push_back(d.get<std::string>());
        }
        // Moves other domains ahead of the pages.dev ones and keeps the order within both groups:
        // x.pages.dev, a.com, b.com becomes a.com, b.com, x.pages.dev.
        std::stable_partition(project.domains.begin(), project.domains.end(),
                              [](const std::string& d) { return !endsWith(d, ".pages.dev"); });
        const json* deployment = field::object(row, "latest_deployment");
        const json* stage = deployment ? field::object(*deployment, "latest_stage") : nullptr;
        // Without a stage both status and time stay empty, and the sort below puts the project
        // last.
        if (stage) {
            project.status = field::text(*stage, "status");
            project.deployed = date(field::text(*stage, "ended_on"));
            // The start time stands in when the end time is missing or does not parse, as for a
            // stage that has not ended.
            if (!project.deployed) project.deployed = date(field::text(*stage, "started_on"));
        }
        return project;
    });
    newestFirst(out.rows, &Pages::deployed);
    return out;
}

Read<Bucket> buckets(const Bodies& pages) {
    Read<Bucket> out;
    for (const auto& body : pages) {
        Envelope e = envelope(body);
        if (e.error) {
            out.error = e.error;
            break;
        }
        // The result here is an object holding the array under "buckets", which rows() would read
        // as an empty list.
        const json* list = e.result ? field::member(*e.result, "buckets") : nullptr;
        // A page without a usable list is skipped and later pages are still read; only a refusal
        // stops the loop.
        if (!list || !field::arrayOfObjects(*list)) continue;
        for (const auto& row : *list)
            if (auto name = field::text(row, "name")) out.rows.push_back({*name, date(field::text(row, "creation_date"))});
    }
    return out;
}

Read<Database> databases(const Bodies& pages) {
    auto out = joined<Database>(pages, [](const json& row) -> std::optional<Database> {
        auto id = field::text(row, "uuid");
        auto name = field::text(row, "name");
        if (!id || !name) return std::nullopt;
        return Database{*id, *name, field::whole(row, "file_size"), field::whole(row, "num_tables")};
    });
    // Largest first; databases of equal size keep the order of the answer.
    std::stable_sort(out.rows.begin(), out.rows.end(),
                     [](const Database& a, const Database& b) { return a.bytes > b.bytes; });
    return out;
}

Read<Namespace> namespaces(const Bodies& pages) {
    return joined<Namespace>(pages, [](const json& row) -> std::optional<Namespace> {
        auto id = field::text(row, "id");
        auto title = field::text(row, "title");
        if (!id || !title) return std::nullopt;
        return Namespace{*id, *title};
    });
}

Read<Tunnel> tunnels(const Bodies& pages) {
    auto out = joined<Tunnel>(pages, [](const json& row) -> std::optional<Tunnel> {
        auto id = field::text(row, "id");
        auto name = field::text(row, "name");
        if (!id || !name) return std::nullopt;
        // Only the length of the connections array is kept, and anything but an array counts as 0.
        const json* connections = field::member(row, "connections");
        return Tunnel{*id, *name, field::text(row, "status").value_or("?"),
                      connections && connections->is_array() ? int64_t(connections->size()) : 0};
    });
    std::stable_sort(out.rows.begin(), out.rows.end(), [](const Tunnel& a, const Tunnel& b) { return a.name < b.name; });
    return out;
}

Read<Subscription> subscriptions(const Bodies& pages) {
    return joined<Subscription>(pages, [](const json& row) -> std::optional<Subscription> {
        const json* plan = field::object(row, "rate_plan");
        // The id comes from the nested rate plan, not from the row itself, so a row without a plan
        // is dropped. This also makes it valid to dereference the plan further down.
        auto id = plan ? field::text(*plan, "id") : std::nullopt;
        if (!id) return std::nullopt;
        const json* zone = field::object(row, "zone");
        const json* price = field::member(row, "price");
        return Subscription{*id,
                            field::text(*plan, "public_name").value_or(*id),
                            field::text(*plan, "scope").value_or(""),
                            zone ? field::text(*zone, "name") : std::nullopt,
                            price && price->is_number() ? price->get<double>() : 0.0,
                            field::text(row, "frequency").value_or("")};
    });
}

// Removes the fraction, checks the separators at their fixed positions, checks the ranges, and
// only then converts to seconds. For "2024-05-01T12:00:00.123+02:00" the fraction goes, the offset
// is 7200, and the result is the time of 10:00:00 UTC.
std::optional<double> date(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    // Fractional seconds go: every full stop followed by digits.
    std::string s;
    // The loop header has no increment because each branch moves i forward itself.
    for (std::size_t i = 0; i < text->size();) {
        if ((*text)[i] == '.' && i + 1 < text->size() && std::isdigit(static_cast<unsigned char>((*text)[i + 1]))) {
            ++i;
            while (i < text->size() && std::isdigit(static_cast<unsigned char>((*text)[i]))) ++i;
            continue;
        }
        s += (*text)[i++];
    }
    // yyyy-MM-ddTHH:mm:ss then Z or ±HH:mm
    if (s.size() < 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':') return std::nullopt;
    const int year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
    const int hour = digits(s, 11, 2), minute = digits(s, 14, 2), second = digits(s, 17, 2);
    // The lower bounds also catch the -1 that digits() returns on failure. Second 60 is let
    // through for leap seconds, and timegm carries it into the next minute.
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    int offset = 0;
    // Index 19 is the first character after the seconds; the length check above guarantees that it
    // exists.
    const std::string zone = s.substr(19);
    if (zone == "Z") {
        offset = 0;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        const int h = digits(zone, 1, 2), m = digits(zone, 4, 2);
        if (h < 0 || h > 23 || m < 0 || m > 59) return std::nullopt;
        // Offsets east of UTC are positive and are subtracted at the end: +02:00 gives 7200,
        // -05:30 gives -19800.
        offset = (h * 60 + m) * 60 * (zone[0] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    // February is listed with 29 days, so the leap year test below has to reject the 29th in
    // common years.
    static const int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // This has to happen before timegm, which would turn 31 April into 1 May instead of failing.
    // The month is already known to be 1 to 12, so the index is in range.
    if (day > monthDays[month - 1] || (month == 2 && day == 29 && !leap)) return std::nullopt;
    std::tm tm{};
    // struct tm counts years from 1900 and months from 0.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm reads the fields as UTC, whereas mktime would apply the machine's own time zone.
    return double(timegm(&tm)) - offset;
}

int totalPages(std::string_view body) {
    Envelope e = envelope(body);
    if (e.error) return 1;
    // The envelope keeps only the result, and the paging data sits beside it, so the body is
    // parsed a second time. It is known to be a JSON object by now.
    json doc = json::parse(body.begin(), body.end(), nullptr, false);
    const json* info = field::object(doc, "result_info");
    if (!info) return 1;
    if (const json* total = field::member(*info, "total_pages"))
        if (auto n = field::whole(*total)) return int(std::clamp<int64_t>(*n, 1, 1'000'000));
    // Reached only when "total_pages" gives no usable number. That number, when present, is
    // clamped, so a reported 0 still means one page.
    const int64_t count = field::whole(*info, "total_count"), per = field::whole(*info, "per_page");
    // Rounds up without adding to the count, which could overflow: 101 rows at 50 per page give 2
    // + 1 = 3 pages.
    if (count > 0 && per > 0) return int(std::clamp<int64_t>(count / per + (count % per != 0), 1, 1'000'000));
    return 1;
}

std::string pagePath(const std::string& path, int page) {
    // A path that already has a query is extended with "&": "/zones?per_page=50" becomes
    // "/zones?per_page=50&page=2", while "/accounts" becomes "/accounts?page=2".
    return path + (path.find('?') == std::string::npos ? "?" : "&") + "page=" + std::to_string(page);
}

}  // namespace vorn::Cloudflare
