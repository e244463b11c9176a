/*
 * Builds the JSON answers about outside services from snapshots the caller has already taken, and
 * reads the target word of a Tollo command. The Cloudflare and Tollo reports begin with flags that
 * hold without a snapshot and stop there when none is given, so a reader must expect the later
 * keys to be missing. The two AI reports share `providerRow` for the keys they have in common.
 * Nothing here looks at the clock: where age matters, the caller passes `now` in seconds, on the
 * same scale as the snapshot's times.
 */
#include "VornCore/control/ServiceReports.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

#include <fmt/format.h>

#include "VornCore/text/UnicodeText.h"

namespace vorn::ServiceReports {

using json = nlohmann::json;

std::string isoText(double seconds) {
    // Rounded down rather than toward zero, so a time before 1970 also falls in the second it
    // belongs to: -0.5 becomes -1, not 0.
    std::time_t t = std::time_t(std::floor(seconds));
    std::tm tm{};
    gmtime_r(&t, &tm);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                       tm.tm_min, tm.tm_sec);
}

namespace {

// `scale` is the power of ten to keep: 1000 keeps three decimals, 100 keeps two.
double roundedTo(double value, double scale) { return std::round(value * scale) / scale; }

}  // namespace

json meterRow(const Cloudflare::Meter& m) {
    // A limit below 1 gives the fraction 0 instead of a division by zero; 2 used of 3 gives 0.667.
    // The fraction is not capped, so it passes 1 once the limit is exceeded. The two price keys
    // start as null, so the row has the same keys with and without a rate.
    json row = {{"product", m.product},
                {"label", m.label},
                {"used", m.used},
                {"included", m.limit},
                {"period", m.period},
                {"fraction", m.limit < 1 ? 0.0 : roundedTo(double(m.used) / double(m.limit), 1000)},
                {"over", m.used > m.limit},
                {"rate", nullptr},
                {"overage_usd", nullptr}};
    if (m.rate) {
        row["rate"] = {{"usd", m.rate->price}, {"per", m.rate->per}, {"unit", m.rate->unit}};
        // With no positive `per` there is nothing to divide by, and the cost stays null although
        // the rate is shown.
        if (m.rate->per > 0) {
            // Use below the limit counts as no excess, so it costs 0 and not a negative sum. The
            // excess is charged in proportion, not by whole blocks: 1500 used of 1000, at 0.30 per
            // 1000, gives 0.5 * 0.30 = 0.15.
            const double excess = double(std::max<int64_t>(m.used - m.limit, 0));
            row["overage_usd"] = roundedTo(excess / double(m.rate->per) * m.rate->price, 100);
        }
    }
    return row;
}

json cloudflareReport(bool tokenPresent, bool open, bool scanning, const Cloudflare::Snapshot* s) {
    json report = {{"token_present", tokenPresent}, {"open", open}, {"scanning", scanning}};
    if (!s) return report;
    report["fetched_at"] = isoText(s->fetchedAt);
    // Without an account the key is left out, not set to null.
    if (s->account) report["account"] = s->account->name;
    json zones = json::array();
    for (const auto& z : s->zones) {
        // Traffic is kept apart from the zones, by zone id; a zone with no entry there reports 0
        // requests.
        auto traffic = s->zoneTraffic.find(z.id);
        zones.push_back({{"name", z.name},
                         {"status", z.status},
                         {"plan", z.plan},
                         {"requests_7d", traffic == s->zoneTraffic.end() ? 0 : traffic->second.requests}});
    }
    report["zones"] = zones;
    json workers = json::array();
    for (const auto& w : s->workers)
        workers.push_back({{"name", w.name}, {"requests_24h", w.requests.value_or(0)}, {"errors_24h", w.errors.value_or(0)}});
    report["workers"] = workers;
    json pages = json::array();
    for (const auto& p : s->pages)
        pages.push_back({{"name", p.name},
                         {"status", p.status.value_or("")},
                         {"domain", p.domains.empty() ? std::string() : p.domains.front()}});
    report["pages"] = pages;
    json tunnels = json::array();
    for (const auto& t : s->tunnels)
        tunnels.push_back({{"name", t.name}, {"status", t.status}, {"connections", t.connections}});
    report["tunnels"] = tunnels;
    int64_t d1Bytes = 0;
    for (const auto& d : s->databases) d1Bytes += d.bytes;
    // "r2", "d1" and "kv" count buckets, databases and namespaces; only "d1_bytes" is a size,
    // summed over the databases.
    report["storage"] = {{"r2", s->buckets.size()}, {"d1", s->databases.size()}, {"d1_bytes", d1Bytes},
                         {"kv", s->namespaces.size()}};
    const Cloudflare::Totals week = s->week();
    report["traffic_7d"] = {{"requests", week.requests}, {"bytes", week.bytes}, {"threats", week.threats},
                            {"cached", week.cached}};
    json plans = json::array();
    for (const auto& p : s->plans.subscriptions)
        plans.push_back({{"plan", p.plan}, {"name", p.name}, {"price", p.price}, {"frequency", p.frequency}});
    report["plans"] = plans;
    json meters = json::array();
    for (const auto& m : Cloudflare::meters(s->usage, s->plans)) meters.push_back(meterRow(m));
    report["meters"] = meters;
    report["denied"] = s->denied;
    return report;
}

json tolloReport(bool enrolled, bool open, bool scanning, const Tollo::Failure* failure, const Tollo::Snapshot* s,
                 double now) {
    json report = {{"enrolled", enrolled}, {"open", open}, {"scanning", scanning}, {"read_only", true}};
    // Written before the snapshot is tested, so a failure can be reported alone or beside the data
    // of an earlier read.
    if (failure)
        report["failure"] = {{"title", failure->title},
                             {"detail", failure->detail},
                             {"fix", failure->fix ? json(*failure->fix) : json(nullptr)}};
    if (!s) return report;
    report["as_of"] = isoText(s->asOf);
    // Data exactly `tolloStaleAfter` old is not yet stale.
    report["stale"] = now - s->asOf > tolloStaleAfter;
    report["blackout"] = s->blackout();
    report["identity"] = s->identity;
    report["attention"] = s->attentionCount;
    report["attention_label"] = s->attentionLabel();
    report["unknown_channels"] = s->unknownChannels;
    report["channels"] = s->channels.size();
    report["listening"] = {{"held", s->held()}, {"deaf", s->deaf()}};
    report["requests_open"] = s->requests();
    // Null says that the snapshot holds no satellite list; an empty array says that it holds one
    // with no entries.
    if (s->satellites) {
        json rows = json::array();
        for (const auto& sat : *s->satellites)
            rows.push_back({{"id", sat.id},
                            {"last_seen", sat.lastSeen ? json(isoText(*sat.lastSeen)) : json(nullptr)},
                            {"client", sat.version}});
        report["satellites"] = rows;
    } else {
        report["satellites"] = nullptr;
    }
    json needs = json::array();
    for (const auto& need : Tollo::needs(*s)) {
        json row = {{"kind", std::string(Tollo::kindName(need.kind))},
                    {"channel", need.channel},
                    {"title", need.title},
                    {"detail", need.detail}};
        if (need.decision) {
            json copy = json::array();
            // A choice for which `decideLine` gives no line is left out, so "copy" may be shorter
            // than the choices, or empty. A need without a decision has no "copy" key at all.
            for (const auto& choice : need.decision->choices)
                if (auto line = Tollo::decideLine(*need.decision, choice, need.channel)) copy.push_back(*line);
            row["copy"] = copy;
        }
        needs.push_back(row);
    }
    report["needs"] = needs;
    return report;
}

namespace {

json providerRow(const AIUsage::Status& status) {
    json row = {{"provider", std::string(AIUsage::rawValue(status.provider))}, {"detected", status.detected}};
    if (status.reason) row["reason"] = *status.reason;
    return row;
}

}  // namespace

json aiDoctorRows(const AIUsage::Snapshot& snapshot) {
    json rows = json::array();
    for (const auto& status : snapshot.statuses) {
        json row = providerRow(status);
        // A provider without windows gets no "windows" key here, unlike in `aiReport`, which
        // writes an empty array.
        if (!status.windows.empty()) {
            json windows = json::array();
            for (const auto& w : status.windows) {
                json window = {{"name", w.name}, {"used", w.used}, {"unit", w.unit}};
                if (w.limit) window["limit"] = *w.limit;
                windows.push_back(window);
            }
            row["windows"] = windows;
        }
        if (status.note) row["note"] = *status.note;
        rows.push_back(row);
    }
    return rows;
}

json aiReport(const AIUsage::Snapshot& snapshot, double now) {
    json providers = json::array();
    for (const auto& status : snapshot.statuses) {
        json row = providerRow(status);
        if (status.note) row["note"] = *status.note;
        json windows = json::array();
        for (const auto& w : status.windows) {
            json window = {{"name", w.name}, {"used", w.used}, {"unit", w.unit}};
            if (w.limit) window["limit"] = *w.limit;
            if (w.baseline) window["baseline"] = *w.baseline;
            // A baseline of 0 is still reported above but gives no ratio, as it cannot be divided
            // by.
            if (w.baseline && *w.baseline > 0) window["ratio"] = w.used / *w.baseline;
            if (w.resetsAt) window["resets_at"] = isoText(*w.resetsAt);
            if (auto in = w.resetsIn(now)) window["resets_in"] = *in;
            // Written only when true, so a missing "active" means false.
            if (w.active) window["active"] = true;
            windows.push_back(window);
        }
        row["windows"] = windows;
        providers.push_back(row);
    }
    return {{"headline", snapshot.headline().value_or("")},
            {"collected_at", isoText(snapshot.collectedAt)},
            {"providers", providers}};
}

std::optional<TolloTarget> tolloTarget(const std::string& target) {
    // The channel goes into the tool's shell line in single quotes (a quote written '\''); a control
    // character names no channel and would bend the line.
    auto unsafe = [](const std::string& channel) {
        return std::any_of(channel.begin(), channel.end(), [](char ch) {
            // Where `char` is signed, the bytes of a non-ASCII letter are negative and would pass
            // for control characters without this cast.
            const auto c = static_cast<unsigned char>(ch);
            return c < 0x20 || c == 0x7f;
        });
    };
    if (!target.empty() && target[0] == '#') {
        // The last colon divides, so a channel name may hold colons itself: "#a:b:7" is message 7
        // of channel "a:b".
        const size_t colon = target.rfind(':');
        if (colon != std::string::npos) {
            const std::string digits = target.substr(colon + 1);
            long long seq = 0;
            // Digits are checked apart from the conversion because `from_chars` also takes a minus
            // sign. "#build:-5" is therefore no message number and falls through to the channel
            // "build:-5".
            const bool decimal = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
                return c >= '0' && c <= '9';
            });
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seq);
            // A number too large for `long long` fails here too, and the whole text after "#" is
            // then read as a channel name.
            if (decimal && ec == std::errc() && end == digits.data() + digits.size()) {
                std::string channel = target.substr(1, colon - 1);
                if (unsafe(channel)) return std::nullopt;
                return TolloEnvelopeTarget{channel, seq};
            }
        }
        std::string channel = target.substr(1);
        if (unsafe(channel)) return std::nullopt;
        return TolloChannelTarget{channel};
    }
    // Sections match in any case and are handed on in capitals: "needs" gives "NEEDS". A channel
    // name keeps its case, as it has returned above.
    const std::string section = UnicodeText::upper(target);
    for (const char* name : {"NEEDS", "CHANNELS", "LISTEN", "LEDGER", "REQUESTS", "ROSTER"})
        if (section == name) return TolloSectionTarget{section};
    return std::nullopt;
}

}  // namespace vorn::ServiceReports
