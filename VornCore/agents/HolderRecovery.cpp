/*
 * Turns the holder's JSON answers and exit codes into rows and outcomes, and blends the rows with
 * the ledger's entries. A list answer passes through rows and rowsOfList, which drop unusable
 * rows, and merge then joins the result with the ledger's lists. A session found only in the
 * holder's rows gets a prefixed key there, and row takes that key apart to find the session again.
 * JSON is parsed with exceptions off, so malformed text ends as an absent list or as an outcome
 * built without its members.
 */
#include "VornCore/agents/HolderRecovery.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "VornCore/agents/SessionIds.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::HolderRecovery {

using nlohmann::json;

namespace {

// A member of another type, null included, reads the same as a missing one.
std::optional<std::string> text(const json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

bool flag(const json& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_boolean() && it->get<bool>();
}

// Gives none when a required member is missing or has the wrong type; the caller then skips this
// row and keeps the others. The optional members never cause a refusal.
std::optional<Row> readRow(const json& o) {
    Row r;
    auto id = text(o, "id");
    auto cwd = text(o, "cwd");
    auto lane = text(o, "lane");
    auto lostAt = o.find("lost_at");
    if (!id || !cwd || !lane || lostAt == o.end() || !lostAt->is_number()) return std::nullopt;
    // The id names a socket and goes on a command line: anything but the holder's own form is refused.
    if (!SessionIds::isHolderId(*id)) return std::nullopt;
    r.id = *id;
    r.cwd = *cwd;
    r.lane = *lane;
    // Moves the time to the ledger's epoch, so merge can compare it with ledger times: 978307260
    // becomes 60.
    r.lostAt = lostAt->get<double>() - kReferenceDateUnix;
    // A malformed agent session id is dropped but the row stays; it then can't be matched to a
    // ledger entry by that id.
    if (auto a = text(o, "agent_session_id"); a && SessionIds::isAgentSessionId(*a)) r.agentSessionId = a;
    r.crew = text(o, "crew");
    r.source = text(o, "source");
    if (auto c = o.find("command"); c != o.end() && c->is_array()) {
        // One element that is not text leaves the whole command empty, so a command with missing
        // arguments is never kept.
        bool allText = std::all_of(c->begin(), c->end(), [](const json& v) { return v.is_string(); });
        if (allText)
            for (const auto& v : *c) r.command.push_back(v.get<std::string>());
    }
    // A missing reason and an unrecognised word both become unknown.
    r.lost = fromRaw<Lost>(text(o, "lost").value_or("")).value_or(Lost::unknown);
    r.model = text(o, "model");
    r.mode = text(o, "mode");
    r.effort = text(o, "effort");
    r.dismissed = flag(o, "dismissed");
    r.resumable = flag(o, "resumable");
    r.reason = text(o, "reason");
    r.holder = text(o, "holder");
    return r;
}

// Trailing slashes are cut first: "/a/b//" gives "b", "//" gives "/", and an empty path stays
// empty.
std::string lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path == "/") return "/";
    auto slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The run of characters Unicode classes as numbers at the start of the text.
std::string_view numericPrefix(std::string_view text) {
    size_t end = 0;
    // next moves `i` past the character it returns, while `end` follows only after a numeric one,
    // so the cut always falls between whole characters.
    for (size_t i = 0; i < text.size();) {
        if (!UnicodeText::isNumeric(UnicodeText::next(text, i))) break;
        end = i;
    }
    return text.substr(0, end);
}

}  // namespace

Row Row::dismissedCopy() const {
    Row r = *this;
    r.dismissed = true;
    return r;
}

Outcome Outcome::recovered(std::string newId, bool resumed) {
    Outcome o = of(Kind::recovered);
    o.newId = std::move(newId);
    o.resumed = resumed;
    return o;
}
Outcome Outcome::dismissed(std::optional<std::string> already) {
    Outcome o = of(Kind::dismissed);
    o.already = std::move(already);
    return o;
}
Outcome Outcome::cannotResume(std::optional<std::string> reason) {
    Outcome o = of(Kind::cannotResume);
    o.reason = std::move(reason);
    return o;
}
Outcome Outcome::failed(int32_t code, std::optional<std::string> detail) {
    Outcome o = of(Kind::failed);
    o.code = code;
    o.detail = std::move(detail);
    return o;
}
Outcome Outcome::of(Kind kind) {
    Outcome o;
    o.kind = kind;
    return o;
}

std::string Outcome::line() const {
    switch (kind) {
        case Kind::recovered: return (resumed ? "RESUMED AS " : "RESTARTED AS ") + newId;
        case Kind::dismissed: return "DISMISSED";
        case Kind::cannotResume: return "CAN'T RESUME \u00B7 START FRESH IN THE SAME FOLDER?";
        case Kind::failed: return "RECOVER FAILED (" + std::to_string(code) + ")";
        case Kind::cwdMissing: return "ITS FOLDER IS GONE";
        case Kind::noSuchSession: return "NO SUCH SESSION";
        case Kind::holderAlive: return "STILL RUNNING \u00B7 NOTHING TO RECOVER";
        case Kind::noAnswer: return "THE HOLDER DIDN'T ANSWER";
    }
    return "";
}

std::optional<std::vector<Row>> rows(std::string_view standardOutput) {
    return rowsOfList(json::parse(standardOutput.begin(), standardOutput.end(), nullptr, false));
}

std::optional<std::vector<Row>> rowsOfList(const json& doc) {
    // Absent and empty differ: "[]" gives an empty list, while text that is not a JSON array gives
    // none, which makes merge keep the ledger's lists as they are.
    if (doc.is_discarded() || !doc.is_array()) return std::nullopt;
    // The whole list is checked before a row is read: a single element without "lost" rejects the
    // entire answer.
    for (const auto& o : doc)
        if (!o.is_object() || !o.contains("lost")) return std::nullopt;
    std::vector<Row> out;
    for (const auto& o : doc)
        if (auto r = readRow(o)) out.push_back(std::move(*r));
    return out;
}

std::vector<Row> offered(const std::vector<Row>& rows) {
    std::vector<Row> out;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(out), [](const Row& r) { return !r.dismissed; });
    return out;
}

std::vector<Row> lostInRestart(const std::vector<Row>& rows) {
    std::vector<Row> out;
    // offered returns fresh copies, so moving rows out of them leaves the caller's list intact.
    for (Row& r : offered(rows))
        if (r.lost == Lost::restart) out.push_back(std::move(r));
    return out;
}

// Dismissed rows are kept in the map, because merge needs them to hide the matching ledger
// entries.
std::map<std::string, Row> byAgentSession(const std::vector<Row>& rows) {
    std::map<std::string, Row> out;
    for (const Row& r : rows)
        if (r.agentSessionId) out.emplace(*r.agentSessionId, r);  // the first one wins
    return out;
}

// A prefixed key such as "zire:ab12" is looked up by row id "ab12"; any other key is taken as an
// agent session id. Dismissed rows are found too.
std::optional<Row> row(const std::string& ledgerKey, const std::optional<std::vector<Row>>& rows) {
    if (!rows) return std::nullopt;
    if (UnicodeText::startsWith(ledgerKey, zirePrefix)) {
        std::string id = ledgerKey.substr(zirePrefix.size());
        for (const Row& r : *rows)
            if (r.id == id) return r;
        return std::nullopt;
    }
    auto map = byAgentSession(*rows);
    auto it = map.find(ledgerKey);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

// For "/w/shop.vell-12-fix" the last component splits at the marker: "shop" is uppercased and the
// leading digits of "12-fix" are kept, giving "SHOP · INTENT 12".
std::string folderLabel(std::string_view cwd) {
    std::string component = lastComponent(cwd);
    static constexpr std::string_view marker = ".vell-";
    auto at = component.find(marker);
    if (at == std::string::npos) return UnicodeText::upper(component);
    return UnicodeText::upper(component.substr(0, at)) + " \u00B7 INTENT " +
           std::string(numericPrefix(std::string_view(component).substr(at + marker.size())));
}

Offer merge(const std::vector<SessionLedger::Entry>& recoverable, const std::vector<SessionLedger::Entry>& ledgerRestart,
            const std::optional<std::vector<Row>>& rows, double now, double window,
            const std::set<std::string>& driving) {
    // Without an answer from the holder, the ledger's two lists pass through unfiltered and in
    // their own order.
    if (!rows) return {recoverable, ledgerRestart};
    auto byAgent = byAgentSession(*rows);
    std::set<std::string> restartKeys;
    for (const auto& e : ledgerRestart) restartKeys.insert(e.sessionId);
    std::vector<SessionLedger::Entry> restart, other;
    for (const auto& e : recoverable) {
        // Where a row matches, the holder decides: a dismissed row drops the entry, and its loss
        // reason picks the list even if the ledger says otherwise. The ledger's restart list
        // counts only for entries without a row.
        if (auto it = byAgent.find(e.sessionId); it != byAgent.end()) {
            if (it->second.dismissed) continue;
            (it->second.lost == Lost::restart ? restart : other).push_back(e);
        } else {
            (restartKeys.count(e.sessionId) ? restart : other).push_back(e);
        }
    }
    std::set<std::string> recoverableKeys;
    for (const auto& e : recoverable) recoverableKeys.insert(e.sessionId);
    for (const Row& r : offered(*rows)) {
        // Only agent lanes are added, and only while recent: with a window of 3600, a row lost
        // 3600 seconds ago stays and one lost 3601 seconds ago goes.
        if (r.lane != "agent" || now - r.lostAt > window) continue;
        // A session already in the ledger's list was handled by the first loop, so adding it here
        // would offer it twice.
        if (r.agentSessionId && (recoverableKeys.count(*r.agentSessionId) || driving.count(*r.agentSessionId))) continue;
        SessionLedger::Entry e;
        // The prefix keeps this key apart from agent session ids and lets row find the holder's
        // row again.
        e.sessionId = std::string(zirePrefix) + r.id;
        e.cwd = r.cwd;
        e.name = r.crew ? *r.crew : folderLabel(r.cwd);
        if (r.source) e.title = UnicodeText::upper(*r.source) + " \u00B7 STRUCTURED";
        e.pid = 0;
        e.firstSeen = e.lastSeen = r.lostAt;
        e.goneAt = r.lostAt;
        if (r.lost == Lost::restart) e.lostInRestart = r.lostAt;
        (r.lost == Lost::restart ? restart : other).push_back(std::move(e));
    }
    std::stable_sort(other.begin(), other.end(), [](const auto& a, const auto& b) {
        // Newest losses come first. An entry without a gone time gets a hugely negative one and
        // sorts last, and ties keep their earlier order.
        double ga = a.goneAt.value_or(-1e300), gb = b.goneAt.value_or(-1e300);
        return ga > gb;
    });
    Offer offer;
    // Copied before the next statement moves the list away; in the other order offer.restart would
    // come out empty. In offer.all the restart entries precede the sorted rest.
    offer.restart = restart;
    offer.all = std::move(restart);
    offer.all.insert(offer.all.end(), other.begin(), other.end());
    return offer;
}

Outcome outcome(int32_t exitCode, std::string_view standardOutput) {
    json doc = json::parse(standardOutput.begin(), standardOutput.end(), nullptr, false);
    // An unreadable answer becomes an empty object, so the exit code still decides and the lookups
    // below simply find nothing.
    if (doc.is_discarded() || !doc.is_object()) doc = json::object();
    switch (exitCode) {
        case 0: {
            // Tested before the id, so a dismissal that also carries an id is not taken for a
            // recovery. An "already" of any type counts, but only text is passed on.
            if (flag(doc, "dismissed") || doc.contains("already")) return Outcome::dismissed(text(doc, "already"));
            auto id = text(doc, "id");
            if (!id) return Outcome::failed(0, "no id in the holder's answer");
            // The new id names the socket to attach to next.
            if (!SessionIds::isHolderId(*id)) return Outcome::failed(0, "a malformed id in the holder's answer");
            return Outcome::recovered(*id, flag(doc, "resumed"));
        }
        case 1: {
            // Exit 1 is also the holder's usage error: only its own word says the folder is gone.
            auto error = text(doc, "error");
            if (error == "cwd_missing") return Outcome::of(Outcome::Kind::cwdMissing);
            return Outcome::failed(1, error);
        }
        case 2: return Outcome::of(Outcome::Kind::noSuchSession);
        case 3: return Outcome::of(Outcome::Kind::holderAlive);
        case 4: return Outcome::of(Outcome::Kind::noAnswer);
        case 6: return Outcome::cannotResume(text(doc, "reason"));
        default: return Outcome::failed(exitCode, text(doc, "error"));
    }
}

}  // namespace vorn::HolderRecovery
