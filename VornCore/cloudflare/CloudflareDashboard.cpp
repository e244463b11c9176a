/*
 * Turns an account snapshot into what the dashboard shows: table rows, counts, summaries, refusal
 * texts, colour roles and layout numbers. Much of it switches on the section. For a table, rows
 * builds titled cells and pick keeps those whose title columns lists for the width, so both must
 * spell the titles alike. Refusals are found by looking up a section's scope keys in the
 * snapshot's denied map. No state is kept between calls and the snapshot is not changed; ages
 * depend on the `now` passed in.
 */
#include "VornCore/cloudflare/CloudflareDashboard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "VornCore/text/UnicodeText.h"

namespace vorn::Cloudflare {

namespace {

const char* const dash = "\u2014";

std::string lower(std::string text) {
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a signed char gives for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// An absent key stays distinct from a stored 0: a bucket's SIZE cell shows a dash for the first
// and \"0 B\" for the second.
std::optional<int64_t> at(const std::map<std::string, int64_t>& values, const std::string& key) {
    auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

// A month figure shown only when present and above 0.
Cell figure(const char* title, std::optional<int64_t> value) {
    if (value && *value > 0) return {title, Cloudflare::count(*value), Role::text};
    return {title, dash, Role::dim};
}

std::string upper(const std::string& text) { return UnicodeText::upper(text); }

}  // namespace

std::string_view rawValue(Section section) {
    switch (section) {
        case Section::usage: return "USAGE";
        case Section::zones: return "ZONES";
        case Section::workers: return "WORKERS";
        case Section::pages: return "PAGES";
        case Section::storage: return "STORAGE";
        case Section::tunnels: return "TUNNELS";
    }
    // Reached only by a value outside the enumeration, which a cast can produce; without it such a
    // call would run off the end of the function, which is undefined.
    return "ZONES";
}

std::optional<Section> sectionFromRaw(std::string_view raw) {
    // Searches through rawValue, so the names are spelled in one place and both directions agree.
    for (Section s : allSections)
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

Section nextSection(Section section) {
    // Uses the enumerator's number as an index, so allSections must list the sections in enum
    // order. For tunnels, 5, (5 + 1) % 6 is 0, which is usage.
    const auto i = std::size_t(section);
    return allSections[(i + 1) % std::size(allSections)];
}

Role statusRole(const std::string& status) {
    const std::string s = lower(status);
    if (s == "active" || s == "healthy" || s == "success") return Role::primary;
    if (s == "inactive" || s == "idle" || s == "pending" || s == "initializing") return Role::greyBlue;
    return Role::amber;
}

// The fractions of each non-empty list add up to 1, so a share given to one column must be taken
// from another. The narrow lists drop columns but keep the order of the wide ones, which pick
// relies on.
std::vector<Column> columns(Section section, bool wide) {
    switch (section) {
        case Section::usage: return {};
        case Section::zones:
            if (wide)
                return {{"ZONE", 0.34}, {"STATUS", 0.14}, {"PLAN", 0.18}, {"REQ \u00b7 7D", 0.16}, {"DATA \u00b7 7D", 0.18}};
            return {{"ZONE", 0.5}, {"STATUS", 0.22}, {"REQ \u00b7 7D", 0.28}};
        case Section::workers:
            if (wide) return {{"WORKER", 0.44}, {"REQ \u00b7 24H", 0.18}, {"ERRORS", 0.14}, {"DEPLOYED", 0.24}};
            return {{"WORKER", 0.56}, {"REQ \u00b7 24H", 0.24}, {"DEPLOYED", 0.2}};
        case Section::pages:
            if (wide) return {{"PROJECT", 0.28}, {"DOMAIN", 0.38}, {"BUILD", 0.16}, {"DEPLOYED", 0.18}};
            return {{"PROJECT", 0.5}, {"BUILD", 0.28}, {"DEPLOYED", 0.22}};
        case Section::storage:
            if (wide)
                return {{"KIND", 0.08},  {"NAME", 0.36},        {"SIZE", 0.14},
                        {"ITEMS", 0.12}, {"READS \u00b7 MO", 0.15}, {"WRITES \u00b7 MO", 0.15}};
            return {{"KIND", 0.12}, {"NAME", 0.5}, {"SIZE", 0.18}, {"READS \u00b7 MO", 0.2}};
        case Section::tunnels: return {{"TUNNEL", 0.44}, {"STATUS", 0.3}, {"CONNECTORS", 0.26}};
    }
    return {};
}

// The output follows the order of the cells, not of the columns, so rows must name its cells in
// column order for them to stand under the right headings. A narrow zones row, for instance, loses
// PLAN and DATA and keeps three of its five cells. Texts and roles stay parallel: entry i of both
// belongs to the same cell.
std::pair<std::vector<std::string>, std::vector<Role>> pick(Section section, bool wide, const std::vector<Cell>& cells) {
    const auto cols = columns(section, wide);
    std::pair<std::vector<std::string>, std::vector<Role>> out;
    for (const auto& cell : cells) {
        const bool shown = std::any_of(cols.begin(), cols.end(), [&](const Column& c) { return c.title == cell.title; });
        if (!shown) continue;
        out.first.push_back(cell.text);
        out.second.push_back(cell.role);
    }
    return out;
}

std::vector<TableRow> rows(Section section, const Snapshot& s, bool wide, const Origins& origins,
                           const std::string& account, double now) {
    std::vector<TableRow> out;
    auto add = [&](const std::vector<Cell>& cells, std::optional<std::string> url) {
        auto [texts, roles] = pick(section, wide, cells);
        out.push_back({std::move(texts), std::move(roles), std::move(url)});
    };
    switch (section) {
        case Section::usage: break;
        case Section::zones: {
            // A zone without traffic figures ranks as 0 requests in the sort, while its cells
            // below show a dash instead of a 0.
            auto requests = [&](const Zone& z) {
                auto found = s.zoneTraffic.find(z.id);
                return found == s.zoneTraffic.end() ? int64_t(0) : found->second.requests;
            };
            // The sort works on a copy because the snapshot is const. Being stable, it leaves
            // zones with equal requests in the snapshot's order.
            std::vector<Zone> zones = s.zones;
            std::stable_sort(zones.begin(), zones.end(),
                             [&](const Zone& a, const Zone& b) { return requests(a) > requests(b); });
            for (const auto& z : zones) {
                auto traffic = s.zoneTraffic.find(z.id);
                const bool known = traffic != s.zoneTraffic.end();
                // A paused zone reads PAUSED in amber whatever its status says, since the pause is
                // tested first.
                add({{"ZONE", z.name, Role::accent1},
                     {"STATUS", z.paused ? "PAUSED" : upper(z.status), z.paused ? Role::amber : statusRole(z.status)},
                     {"PLAN", upper(z.plan), Role::text},
                     {"REQ \u00b7 7D", known ? Cloudflare::count(traffic->second.requests) : dash, Role::text},
                     {"DATA \u00b7 7D", known ? Cloudflare::bytes(traffic->second.bytes) : dash, Role::text}},
                    dashURL(origins, account, {.zone = z.name}));
            }
            break;
        }
        case Section::workers:
            for (const auto& w : s.workers) {
                // Missing figures become 0 here and appear as a dimmed 0, unlike the zones, where
                // a missing figure is a dash.
                const int64_t requests = w.requests.value_or(0), errors = w.errors.value_or(0);
                add({{"WORKER", w.name, Role::accent1},
                     {"REQ \u00b7 24H", Cloudflare::count(requests), requests > 0 ? Role::text : Role::dim},
                     {"ERRORS", std::to_string(errors), errors >= 1 ? Role::amber : Role::dim},
                     {"DEPLOYED", ago(w.modified, now), Role::text}},
                    dashURL(origins, account, {.worker = w.name}));
            }
            break;
        case Section::pages:
            for (const auto& p : s.pages)
                add({{"PROJECT", p.name, Role::accent1},
                     {"DOMAIN", p.domains.empty() ? dash : p.domains.front(), Role::text},
                     {"BUILD", p.status ? upper(*p.status) : dash, statusRole(p.status.value_or(""))},
                     {"DEPLOYED", ago(p.deployed, now), Role::text}},
                    dashURL(origins, account, {.pages = p.name}));
            break;
        case Section::storage: {
            const Usage& u = s.usage;
            std::vector<Bucket> buckets = s.buckets;
            // A bucket of unknown size ranks as 0 bytes, behind those known to hold data; its SIZE
            // cell still shows a dash.
            auto stored = [&](const Bucket& b) { return at(u.r2Bytes, b.name).value_or(0); };
            std::stable_sort(buckets.begin(), buckets.end(),
                             [&](const Bucket& a, const Bucket& b) { return stored(a) > stored(b); });
            for (const auto& b : buckets) {
                const auto size = at(u.r2Bytes, b.name);
                add({{"KIND", "R2", Role::accent3},
                     {"NAME", b.name, Role::accent1},
                     {"SIZE", size ? Cloudflare::bytes(*size) : dash, size ? Role::text : Role::dim},
                     figure("ITEMS", at(u.r2Objects, b.name)),
                     figure("READS \u00b7 MO", at(u.r2ClassB, b.name)),
                     figure("WRITES \u00b7 MO", at(u.r2ClassA, b.name))},
                    dashURL(origins, account, {.bucket = b.name}));
            }
            std::vector<Database> databases = s.databases;
            // The usage figure wins over the size in the database's own record. The sort and the
            // SIZE cell both call this, so the order agrees with the sizes shown.
            auto size = [&](const Database& d) { return at(u.d1Bytes, d.id).value_or(d.bytes); };
            std::stable_sort(databases.begin(), databases.end(),
                             [&](const Database& a, const Database& b) { return size(a) > size(b); });
            for (const auto& d : databases)
                add({{"KIND", "D1", Role::primary},
                     {"NAME", d.name, Role::accent1},
                     {"SIZE", Cloudflare::bytes(size(d)), Role::text},
                     {"ITEMS", d.tables >= 1 ? std::to_string(d.tables) + " TBL" : dash,
                      d.tables >= 1 ? Role::text : Role::dim},
                     figure("READS \u00b7 MO", at(u.d1Read, d.id)),
                     figure("WRITES \u00b7 MO", at(u.d1Written, d.id))},
                    dashURL(origins, account, {.database = d.id}));
            // Namespaces keep the snapshot's order and come after the R2 and D1 blocks, which are
            // each sorted on their own. No figures are looked up for them, so all four value cells
            // are dashes.
            for (const auto& n : s.namespaces)
                add({{"KIND", "KV", Role::bandOrAlert},
                     {"NAME", n.title, Role::accent1},
                     {"SIZE", dash, Role::dim},
                     {"ITEMS", dash, Role::dim},
                     {"READS \u00b7 MO", dash, Role::dim},
                     {"WRITES \u00b7 MO", dash, Role::dim}},
                    namespaceURL(origins, account, n.id));
            break;
        }
        case Section::tunnels:
            for (const auto& t : s.tunnels)
                add({{"TUNNEL", t.name, Role::accent1},
                     {"STATUS", upper(t.status), statusRole(t.status)},
                     {"CONNECTORS", std::to_string(t.connections), t.connections > 0 ? Role::text : Role::dim}},
                    dashURL(origins, account, {.tunnels = true}));
            break;
    }
    return out;
}

std::string count(Section section, const Snapshot& s) {
    switch (section) {
        case Section::usage: {
            // Overruns displace the price: with two meters over, the result is \"2 OVER\", and the
            // monthly sum appears only when none is.
            const auto all = meters(s.usage, s.plans);
            const auto over = std::count_if(all.begin(), all.end(), [](const Meter& m) { return m.over(); });
            if (over > 0) return std::to_string(over) + " OVER";
            char out[48];
            // Rounds to whole dollars, so 25.4 gives \"$25/MO\". snprintf never writes past the
            // buffer; a longer text would be cut.
            std::snprintf(out, sizeof out, "$%.0f/MO", s.plans.monthly());
            return out;
        }
        case Section::zones: return std::to_string(s.zones.size());
        case Section::workers: return std::to_string(s.workers.size());
        case Section::pages: return std::to_string(s.pages.size());
        case Section::storage: return std::to_string(s.buckets.size() + s.databases.size() + s.namespaces.size());
        case Section::tunnels: {
            // Compares the exact word, as tunnelTrouble does, whereas statusRole ignores case. Two
            // healthy tunnels out of three give \"2/3\".
            const auto healthy =
                std::count_if(s.tunnels.begin(), s.tunnels.end(), [](const Tunnel& t) { return t.status == "healthy"; });
            return std::to_string(healthy) + "/" + std::to_string(s.tunnels.size());
        }
    }
    return "";
}

std::string summary(Section section, const Snapshot& s, double now) {
    switch (section) {
        case Section::usage: {
            std::string out;
            for (const auto& sub : s.plans.subscriptions) {
                // The length test must come first: size() is unsigned, so size() - 5 would wrap
                // for a shorter plan and compare would throw. A plan ending in _paid is listed
                // whatever its scope or price; without that ending, a subscription needs account
                // scope and a price above 0.
                const bool paid = sub.plan.size() >= 5 && sub.plan.compare(sub.plan.size() - 5, 5, "_paid") == 0;
                if (!((sub.scope == "account" && sub.price > 0) || paid)) continue;
                if (!out.empty()) out += " \u00b7 ";
                out += upper(sub.name);
            }
            return out.empty() ? "FREE PLAN \u00b7 DAILY LIMITS" : out;
        }
        case Section::zones: {
            const Totals week = s.week();
            return "7D \u00b7 " + Cloudflare::count(week.requests) + " REQ \u00b7 " + Cloudflare::bytes(week.bytes);
        }
        case Section::workers: {
            int64_t requests = 0, errors = 0;
            for (const auto& w : s.workers) {
                // A worker without figures adds 0. A plain + on int64_t would be undefined on
                // overflow, hence saturatingAdd.
                requests = saturatingAdd(requests, w.requests.value_or(0));
                errors = saturatingAdd(errors, w.errors.value_or(0));
            }
            return "24H \u00b7 " + Cloudflare::count(requests) + " REQ \u00b7 " + std::to_string(errors) + " ERR";
        }
        case Section::pages:
            if (s.pages.empty()) return dash;
            // Takes the first project as the latest without sorting, so the snapshot must hold the
            // most recent deployment at the front.
            return "LAST \u00b7 " + upper(s.pages.front().name) + " " + ago(s.pages.front().deployed, now);
        case Section::storage:
            return "R2 " + Cloudflare::bytes(s.usage.r2TotalBytes()) + " \u00b7 D1 " +
                   Cloudflare::bytes(s.usage.d1TotalBytes()) + " \u00b7 KV " + std::to_string(s.namespaces.size());
        case Section::tunnels: {
            int64_t connectors = 0;
            for (const auto& t : s.tunnels) connectors = saturatingAdd(connectors, t.connections);
            return std::to_string(connectors) + " CONNECTORS";
        }
    }
    return "";
}

// The keys are looked up verbatim in the snapshot's denied map, so whatever fills that map must
// use the same spelling. The usage keys are repeated in meterNote, and the two lists need to
// change together. The second member is the text naming the permissions a section needs.
Scope scope(Section section) {
    switch (section) {
        case Section::usage:
            return {{"BILLING", "R2 ANALYTICS", "D1 ANALYTICS", "KV ANALYTICS"},
                    "Billing \u00b7 Read, Account Analytics \u00b7 Read"};
        case Section::zones: return {{"ZONES", "ZONE ANALYTICS"}, "Zone \u00b7 Read, Zone Analytics \u00b7 Read"};
        case Section::workers:
            return {{"WORKERS", "WORKER ANALYTICS"}, "Workers Scripts \u00b7 Read, Account Analytics \u00b7 Read"};
        case Section::pages: return {{"PAGES"}, "Cloudflare Pages \u00b7 Read"};
        case Section::storage:
            return {{"R2", "D1", "KV"}, "Workers R2 Storage \u00b7 D1 \u00b7 Workers KV Storage \u2014 Read"};
        case Section::tunnels: return {{"TUNNELS"}, "Cloudflare Tunnel \u00b7 Read"};
    }
    return {};
}

std::vector<std::string> denialLines(Section section, const Snapshot& s) {
    std::vector<std::string> out;
    for (const auto& key : scope(section).keys) {
        auto found = s.denied.find(key);
        if (found != s.denied.end()) out.push_back(key + ": " + found->second);
    }
    return out;
}

bool noAccess(Section section, const Snapshot& s) { return !denialLines(section, s).empty(); }

std::optional<std::string> noLinkReason(const Snapshot& s) {
    if (auto token = s.denied.find("TOKEN"); token != s.denied.end()) return token->second;
    // A refused token reads no account: an empty dashboard would pass for a healthy free plan.
    if (auto account = s.denied.find("ACCOUNT"); account != s.denied.end() && !s.account) return account->second;
    return std::nullopt;
}

NoLinkAdvice noLinkAdvice(const Snapshot& s, const std::string& tool) {
    const auto token = s.denied.find("TOKEN");
    // The reason text itself selects the advice: it must equal the shared constant exactly, so a
    // token read that words its reason differently falls through to the general advice at the end.
    if (token != s.denied.end() && token->second == keychainLocked)
        return {"Unlock your login Keychain (the token is already in it), then REFRESH:", tool + " unlock-keychain",
                "It asks for the keychain's password \u2014 the token stays where it is."};
    if (token != s.denied.end() && token->second == noSecretService)
        return {"Start a Secret Service (GNOME Keyring, or KeePassXC with it on), store the token, then REFRESH:",
                "gnome-keyring-daemon --start --components=secrets",
                "Vorn keeps secrets only in a Secret Service \u2014 never in a plain file."};
    // Also the answer when no TOKEN refusal is recorded. The -w has to stay last, because a word
    // after it would be taken as the token instead of prompting for one.
    return {"Store an API token (read-only is enough) in your login Keychain, then REFRESH:",
            tool + " add-generic-password -s CLOUDFLARE_API_TOKEN -a \"$USER\" -w",
            "-w with no value prompts for it \u2014 the token never lands in your shell history."};
}

std::string noTokenRefusal(const std::string& tool, bool noSecretServiceThere) {
    // Same command as the general advice in noLinkAdvice; a change to the stored item's name
    // belongs in both.
    const std::string store = tool + " add-generic-password -s CLOUDFLARE_API_TOKEN -a \"$USER\" -w";
    if (noSecretServiceThere)
        return std::string(noSecretService) +
               " \u2014 start one (gnome-keyring-daemon --start --components=secrets), then store the token: " + store;
    return "no CLOUDFLARE_API_TOKEN in the login Keychain \u2014 " + store;
}

bool tunnelTrouble(const Snapshot& s) {
    return std::any_of(s.tunnels.begin(), s.tunnels.end(),
                       [](const Tunnel& t) { return t.status != "healthy" && t.status != "inactive"; });
}

Role blockRole(Section section, const Snapshot* held) {
    switch (section) {
        case Section::usage:
            // Without a held snapshot there is nothing to measure, and usage keeps its ordinary
            // role.
            if (held)
                for (const auto& m : meters(held->usage, held->plans))
                    if (m.limit >= 1 && double(m.used) / double(m.limit) >= 0.8) return Role::amber;
            return Role::bandOrAlert;
        case Section::zones: return Role::accent3;
        case Section::workers: return Role::accent1;
        case Section::pages: return Role::bandOrAlert;
        case Section::storage: return Role::accent0;
        case Section::tunnels: return Role::accent3;
    }
    return Role::text;
}

std::optional<std::string> moreURL(Section section, const Origins& origins, const std::string& account) {
    if (section == Section::workers || section == Section::pages) return workersAndPagesURL(origins, account);
    return dashURL(origins, account);
}

// Rows are 22 high and a denial takes the height of one. From 100 to 200 there is room for
// trunc(100 / 22) = 4: four rows are all drawn, but of ten only 3, as the fourth place goes to the
// more-line. With a denial, 78 is left, so 3 fit and 2 of the ten are drawn. Too little room gives
// 0, never a negative count.
int rowsShown(double firstTop, double floor, bool denial, int rowCount) {
    const double room = floor - firstTop - (denial ? 22 : 0);
    const int fit = room <= 0 ? 0 : int(std::trunc(room / 22));
    if (rowCount <= fit) return rowCount;
    return std::max(fit - 1, 0);
}

std::vector<Meter> meterOrder(const Usage& usage, const Plans& plans) {
    auto all = meters(usage, plans);
    // Meter::fraction is 0 for a limit of 0 or less, so such meters fall behind every meter with a
    // positive fraction.
    std::stable_sort(all.begin(), all.end(), [](const Meter& a, const Meter& b) { return a.fraction() > b.fraction(); });
    return all;
}

Level level(const Meter& m) {
    // Tested before the fraction, because a meter past its limit also exceeds 0.8 and would
    // otherwise come out as near.
    if (m.over()) return Level::over;
    if (m.fraction() >= 0.8) return Level::near;
    return Level::normal;
}

int litCells(const Meter& m) {
    if (m.over()) return 20;
    // Rounding up makes the slightest use visible: 0.01 * 20 is 0.2 and lights one cell, while 0.5
    // lights 10. The clamp keeps the result within the 20 cells.
    return int(std::clamp(std::ceil(m.fraction() * 20), 0.0, 20.0));
}

std::string meterReadout(const Meter& m) {
    if (m.over()) return m.readout() + "  OVER";
    char out[48];
    // Rounds to a whole percentage, so 996 of 1000, or 99.6, reads 100% without being over; only
    // the OVER branch marks an overrun.
    std::snprintf(out, sizeof out, "%.0f%%", m.fraction() * 100);
    return m.readout() + "  " + out;
}

// The level column gets what is left after twice the allowance width, the over and period columns
// and 12 of spacing. At w = 480 that is 480 - 240 - 52.8 - 38.4 - 12 = 136.8. Below 480 the period
// column has width 0, and at 400 the level column gets 400 - 240 - 60 - 12 = 88.
MeterColumns meterColumns(double w) {
    const bool wide = w >= 480;
    const double A = (wide ? 0.25 : 0.30) * w, O = (wide ? 0.11 : 0.15) * w, P = wide ? 0.08 * w : 0;
    return {wide, A, w - 2 * A - O - P - 12, O, P};
}

// Shares the height between y + 20 and floor - 18 among the meters, kept from 20 to 26. For y =
// 100 and floor = 338 there is 200: 8 meters get 25 each, 4 get 26 instead of 50, and 12 get 20
// instead of 16.7, so the rows can then take more than the shared height. The inner max avoids
// dividing by 0 when there are no meters.
double meterRowHeight(double y, double floor, int meters) {
    return std::max(20.0, std::min(26.0, (floor - 18 - (y + 20)) / std::max(meters, 1)));
}

std::pair<std::string, bool> meterNote(const Snapshot& s) {
    std::string parts;
    for (const char* key : {"BILLING", "R2 ANALYTICS", "D1 ANALYTICS", "KV ANALYTICS"}) {
        auto found = s.denied.find(key);
        if (found == s.denied.end()) continue;
        if (!parts.empty()) parts += " \u00b7 ";
        parts += std::string(key) + ": " + found->second;
    }
    if (!parts.empty()) return {"PARTIAL \u2014 " + parts, true};
    // The dates are literal text and do not follow the figures used by the meters; whoever updates
    // allowances or rates has to edit them here.
    return {"MONTH = UTC CALENDAR MONTH (YOUR BILLING CYCLE MAY START ANOTHER DAY) \u00b7 ALLOWANCES: CLOUDFLARE "
            "PRICING, 2026-09-28 \u00b7 RATES 2026-10-01",
            false};
}

// The divisor matches the six entries of allSections, so an added section changes it too. A
// footTop of 450 gives 50; 250 would give 16.7 and is raised to 28; 700 would give 91.7 and is
// held at 60.
double blockHeight(double footTop) { return std::clamp((footTop - 150) / 6, 28.0, 60.0); }

Panes panes(double W) {
    // Up to W = 1000 the floor of 360 holds, giving 360, 334 and 212; beyond that the width grows,
    // and W = 1200 gives 432, 406 and 284.
    const double cu = std::max(0.36 * W, 360.0);
    return {cu, cu - 26, cu - 26 - 122};
}

// Fills cells row by row, four to a row when across and two otherwise, 10 apart with rows 50
// apart. With w = 430 across, cw is 100 and cell 2 starts at x + 220. With two to a row, cw is 210
// and cell 3 sits at x + 220, y + 50. The division i / c must stay an integer one, as it yields
// the row number.
Box readoutCell(int i, double x, double y, double w, bool across) {
    const int c = across ? 4 : 2;
    const double cw = (w - (c - 1) * 10) / c;
    return {x + (cw + 10) * (i % c), y + 50.0 * (i / c), cw, 28};
}

// Assumes four readouts, in one row or two, and the row step of 50 used by readoutCell; a fifth
// readout or another step has to be reflected here.
double readoutsBottom(double y, bool across) { return y + 50.0 * (across ? 1 : 2) + 4; }

// Half the width is the largest radius that fits a bar, so bars narrower than 12 get less than 6.
double chartRadius(double barWidth) { return std::min(barWidth / 2, 6.0); }

std::vector<ChartBar> chartBars(const std::vector<Day>& traffic, double x, double top, double w, double h) {
    std::vector<ChartBar> out;
    const std::size_t n = traffic.size();
    // Must precede the width calculation: with n = 0, the unsigned n - 1 would wrap and the
    // division would be by 0.
    if (n == 0) return out;
    // The bars share the width left by gaps of 6: seven days in w = 246 get (246 - 36) / 7 = 30
    // each, starting 36 apart.
    const double bw = (w - double(n - 1) * 6) / double(n);
    const double base = top + h;
    int64_t largest = 0;
    for (const auto& d : traffic) largest = std::max(largest, d.totals.requests);
    // Heights are relative to the busiest day. The 1.0 stands in when no day has requests, which
    // would otherwise divide by 0.
    const double m = largest < 2 ? 1.0 : double(largest);
    for (std::size_t i = 0; i < n; ++i) {
        const Totals& t = traffic[i].totals;
        const double left = x + (bw + 6) * double(i);
        // With h = 100 and a busiest day of 200 requests, 50 requests give a height of 25. A quiet
        // day still gets a stub of 4, and a negative count is treated as 0.
        const double bh = std::max(h * double(std::max<int64_t>(t.requests, 0)) / m, 4.0);
        // The last entry is marked newest by position alone, so traffic must run from the oldest
        // day to the latest.
        ChartBar bar{{left, base - bh, bw, bh}, std::nullopt, {left, base + 4, bw, 12}, i + 1 == n};
        // The overlay covers the threats' share of the bar, measured down from its top: 10 threats
        // in 50 requests on a bar of 25 give 5. It is capped at the bar's height, in case threats
        // outnumber requests.
        double th = t.requests >= 1 ? double(t.threats) / double(t.requests) * bh : 0;
        th = std::min(th, bh);
        if (th >= 2) bar.threats = Box{left, base - bh, bw, th};
        out.push_back(bar);
    }
    return out;
}

}  // namespace vorn::Cloudflare
