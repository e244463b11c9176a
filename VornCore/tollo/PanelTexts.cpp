/*
 * Turns a radar snapshot into the panel's finished texts, colour roles and table rows, so the view
 * only has to place them. Nothing here keeps state: each function works from its arguments and
 * returns new values. The caller gets the stale flag from panelStale and hands it to both
 * headerText and statusLine, which agree only when given the same flag and time text. The needs
 * block takes its entries from needs() and adds the channels that did not answer, while the
 * channel detail builds its lines from one Channel.
 */
#include "VornCore/tollo/PanelTexts.h"

#include "VornCore/cloudflare/Cloudflare.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::Tollo {

namespace {

// Empty pieces never replace the last one found, so a trailing separator does no harm: "ops@mars@"
// gives "ops", then "mars", then an empty piece that is skipped, and the result is "mars". Empty
// text gives empty text.
std::string lastPiece(const std::string& text, char separator) {
    std::string last;
    size_t begin = 0;
    while (begin <= text.size()) {
        size_t end = text.find(separator, begin);
        if (end == std::string::npos) end = text.size();
        if (end > begin) last = text.substr(begin, end - begin);
        begin = end + 1;
    }
    return last;
}

}  // namespace

// Without a snapshot nothing is stale, only absent. With a 60 s interval the limit is 180 s: an
// age of exactly 180 still counts as fresh.
bool panelStale(const Snapshot* snapshot, double now) { return snapshot && snapshot->stale(now, pollInterval); }

std::string headerText(const Snapshot* s, bool scanning, bool stale, const std::string& asOfTime) {
    std::string prefix = "TOLLO HUB";
    if (s)
        prefix = UnicodeText::upper(s->identity) + "  \u00b7  " +
                 (s->satellites ? std::to_string(s->satellites->size()) + " SATELLITES" : "SATELLITES UNKNOWN");
    // A running scan hides every other state, and the null test must come before the stale one so
    // that a time is shown only when a read exists.
    std::string state = scanning ? "HAILING\u2026"
                        : !s     ? "STANDING BY"
                        : stale  ? "STALE \u00b7 LAST READ " + asOfTime
                                 : "SYNC " + asOfTime;
    return prefix + "  \u00b7  " + state;
}

std::optional<std::pair<std::string, Role>> statusLine(const Snapshot& s, const Failure* failure, bool stale,
                                                       const std::optional<std::string>& copied,
                                                       const std::string& asOfTime) {
    // The order is the priority. Blackout comes first because channels that did not answer add
    // nothing to the attention sum, so a low count could pass for calm. The copied hint comes last
    // and shows only when nothing is wrong.
    if (s.blackout()) return std::make_pair(std::string("NO CHANNEL ANSWERED \u2014 THIS IS NOT AN ALL-CLEAR"), Role::alert);
    if (failure)
        return std::make_pair("LAST POLL FAILED \u2014 " + failure->title + " \u00b7 " + failure->fix.value_or(failure->detail),
                              Role::amber);
    if (stale) return std::make_pair("STALE \u2014 NO FRESH READ SINCE " + asOfTime, Role::amber);
    if (copied) return std::make_pair("COPIED \u2014 RUN IT IN AN AGENT SESSION:  " + *copied, Role::primary);
    return std::nullopt;
}

std::vector<Readout> readouts(const Snapshot& s) {
    const bool blackout = s.blackout();
    // An unanswered channel is enough to turn the readout amber, even with a count of zero: one
    // unknown channel then gives "0?" in amber.
    const bool attention = s.attentionCount >= 1 || !s.unknownChannels.empty();
    const size_t unknown = s.unknownChannels.size();
    return {
        {"NEED YOU", blackout ? "\u26a0" : s.attentionLabel(),
         blackout ? Role::alert : attention ? Role::amber : Role::primary,
         blackout ? Role::alert : attention ? Role::amber : Role::text, Section::needs},
        {unknown >= 1 ? "CHANNELS \u00b7 " + std::to_string(unknown) + " UNKNOWN" : "CHANNELS",
         std::to_string(s.channels.size()), unknown >= 1 ? Role::amber : Role::accent1, Role::text, Section::channels},
        {"HELD / DEAF", std::to_string(s.held()) + " / " + std::to_string(s.deaf()), Role::accent1, Role::text,
         Section::listen},
        {"OPEN REQUESTS", std::to_string(s.requests()), Role::accent3, Role::text, Section::requests},
    };
}

// An identity without "@" is one piece and comes back whole; one made only of "@" has no host.
std::optional<std::string> consoleHost(const std::string& identity) {
    if (identity.empty()) return std::nullopt;
    std::string last = lastPiece(identity, '@');
    if (last.empty()) return std::nullopt;
    return last;
}

std::string satelliteLabel(const Satellite& satellite, double now, bool withVersion) {
    std::string label = UnicodeText::upper(satellite.host) + " \u00b7 " + Cloudflare::ago(satellite.lastSeen, now);
    if (withVersion) {
        std::string tail = lastPiece(satellite.version, '+');
        // "1.4.0+ab12" is shown as "ab12". The whole version stands in when no piece is left, as
        // with a lone "+".
        label += " \u00b7 " + (tail.empty() ? satellite.version : tail);
    }
    return label;
}

// The split tests whether a need carries a decision, not its kind, and walks the list twice so
// that the order from needs() holds within both groups.
std::vector<NeedsEntry> needsEntries(const Snapshot& s) {
    const std::vector<Need> all = needs(s);
    std::vector<NeedsEntry> out;
    for (const auto& n : all)
        if (n.decision) out.emplace_back(n);
    for (const auto& c : s.channels)
        if (!c.known) out.emplace_back(c);
    for (const auto& n : all)
        if (!n.decision) out.emplace_back(n);
    return out;
}

std::string_view needLabel(Need::Kind kind) {
    switch (kind) {
        case Need::Kind::escalated: return "DECISION \u00b7 YOURS";
        case Need::Kind::decision: return "DECISION";
        case Need::Kind::conflict: return "CONFLICT";
        case Need::Kind::blocked: return "BLOCKED";
        case Need::Kind::stalled: return "STALLED CLAIM";
    }
    return "DECISION";
}

// A kind added later falls into the amber default here, while needLabel would give it the plain
// decision label.
Role needColour(Need::Kind kind) {
    switch (kind) {
        case Need::Kind::conflict: return Role::alert;
        case Need::Kind::stalled: return Role::text;
        default: return Role::amber;
    }
}

std::pair<std::string, bool> listenerLine(const Channel& c) {
    if (c.listeners.empty()) return {"NOBODY IS LISTENING", false};
    std::string out;
    bool anyHeld = false;
    for (size_t i = 0; i < c.listeners.size(); ++i) {
        const Listener& l = c.listeners[i];
        anyHeld = anyHeld || l.held();
        // The separator goes before each listener but the first. Only a deaf one shows its age,
        // and a single held listener makes the returned flag true.
        out += (i ? "  \u00b7  " : "") + l.actor + (l.held() ? " HELD" : " DEAF " + age(l.ageS));
    }
    return {out, anyHeld};
}

std::string requestLine(const Request& r) {
    return r.reqId + " \u2014 " + r.title + (r.seconders >= 1 ? "  (+" + std::to_string(r.seconders) + ")" : "");
}

std::string claimLine(const Claim& c) {
    return c.claimId + " \u00b7 " + c.holder + (c.note ? " \u00b7 " + *c.note : "");
}

// Takes the first two in document order. attention() still counts the others, so a channel's count
// can exceed the claims listed here.
std::vector<Claim> eyeClaims(const Channel& channel) {
    std::vector<Claim> out;
    for (const auto& c : channel.claims)
        if (c.needsEyes() && out.size() < 2) out.push_back(c);
    return out;
}

// The fractions of each layout add up to 1, so a change to one needs a change to another.
// envelopeRows matches these titles by their text: a title without a branch there gets no cell,
// and later cells move one column left.
Columns envelopeColumns(bool wide) {
    if (wide) return {{"SEQ", 0.07}, {"KIND", 0.11}, {"WHO", 0.16}, {"TITLE", 0.66}};
    return {{"SEQ", 0.12}, {"WHO", 0.26}, {"TITLE", 0.62}};
}

std::vector<Row> envelopeRows(const std::string& channelName, const Channel& channel, bool wide) {
    std::vector<Row> out;
    // Nothing is sorted by number here: walking backwards gives newest first only as long as the
    // document lists the oldest first.
    for (auto e = channel.recent.rbegin(); e != channel.recent.rend(); ++e) {
        Row row;
        row.action = {RowAction::Kind::envelope, channelName, e->seq};
        for (const auto& [title, fraction] : envelopeColumns(wide)) {
            // The comma keeps both pushes under the one condition, so cells and colours stay the
            // same length and index i means the same column in both.
            if (title == "SEQ") row.cells.push_back(std::to_string(e->seq)), row.colours.push_back(Role::primary);
            if (title == "KIND") row.cells.push_back(UnicodeText::upper(e->kind)), row.colours.push_back(Role::dim);
            if (title == "WHO") row.cells.push_back(who(e->actor)), row.colours.push_back(Role::accent1);
            if (title == "TITLE") row.cells.push_back(e->title), row.colours.push_back(Role::text);
        }
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace vorn::Tollo
