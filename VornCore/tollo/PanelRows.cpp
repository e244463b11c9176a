/*
 * Turns a fleet snapshot into what the panel shows for each section: columns, rows, a count, a
 * summary line and a block colour. rows() asks columns() for the layout and hands it to the
 * section's builder, which fills cells by column title through picked(), so one builder serves
 * both the wide and the narrow layout. Nothing here keeps state, and the current time is passed
 * in. The needs section has neither columns nor rows here.
 */
#include "VornCore/tollo/PanelRows.h"

#include <algorithm>

#include "VornCore/cloudflare/Cloudflare.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::Tollo {

namespace {

// Indexed by the enumerator's number in rawValue(), so the order must follow Section.
constexpr std::string_view kSectionNames[] = {"NEEDS", "CHANNELS", "LISTEN", "LEDGER", "REQUESTS", "ROSTER"};

// One candidate cell, tied to its column by title rather than by position.
struct Entry {
    std::string title;
    std::string text;
    Role colour;
};

// Cells in the order of the section's columns; entries of columns the layout leaves out are dropped.
Row picked(const Columns& cols, const std::vector<Entry>& entries, RowAction action) {
    Row row;
    row.action = std::move(action);
    // The titles must match those in columns() exactly. A column without an entry adds no cell,
    // which would shift the later cells one column to the left.
    for (const auto& column : cols) {
        const std::string& title = column.first;
        auto e = std::find_if(entries.begin(), entries.end(), [&](const Entry& x) { return x.title == title; });
        if (e == entries.end()) continue;
        row.cells.push_back(e->text);
        row.colours.push_back(e->colour);
    }
    return row;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    // The separator goes before every part but the first, so an empty list gives an empty string.
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? std::string(separator) : "") + parts[i];
    return out;
}

std::vector<Row> channelRows(const Snapshot& s, const Columns& cols, double now) {
    std::vector<Row> out;
    for (const auto& c : s.byActivity()) {
        const std::string name = UnicodeText::upper(c.name);
        // An unknown channel still gets a row, all in the alert colour with question marks for its
        // figures, and its action is web instead of drill.
        if (!c.known) {
            out.push_back(picked(cols,
                                 {{"CHANNEL", name, Role::alert},
                                  {"LAST", "?", Role::alert},
                                  {"SEQ", "?", Role::alert},
                                  {"LISTENING", "UNKNOWN", Role::alert},
                                  {"REQ", "?", Role::alert},
                                  {"LATEST", c.error.value_or("did not answer"), Role::alert}},
                                 {RowAction::Kind::web, c.name, 0}));
            continue;
        }
        // A channel that has never had a message counts as stale too.
        const bool stale = !c.lastAt || now - *c.lastAt > channelStaleAfter;
        const Role base = stale ? Role::dim : Role::text;
        int64_t held = 0;
        for (const auto& l : c.listeners) held += l.held() ? 1 : 0;
        // The second argument is what remains after the held listeners, so every listener counts
        // as either held or deaf.
        auto [listenText, listenColour] = listening(held, int64_t(c.listeners.size()) - held);
        const std::string latest =
            c.recent.empty() ? "\u2014" : who(c.recent.back().actor) + ": " + c.recent.back().title;
        // Attention outranks staleness in the name cell: a stale channel with two open matters
        // shows the bolt, 2 and its name in amber. In the LISTENING cell amber likewise survives
        // staleness, so a channel with only deaf listeners is not dimmed.
        const int64_t attention = c.attention();
        out.push_back(picked(
            cols,
            {{"CHANNEL", attention >= 1 ? "\u26a1" + std::to_string(attention) + " " + name : name,
              attention >= 1 ? Role::amber : stale ? Role::dim : Role::accent1},
             {"LAST", Cloudflare::ago(c.lastAt, now), base},
             {"SEQ", c.lastSeq ? std::to_string(*c.lastSeq) : "\u2014", base},
             {"LISTENING", listenText, stale && listenColour != Role::amber ? Role::dim : listenColour},
             {"REQ", c.requests.empty() ? "\u2014" : std::to_string(c.requests.size()),
              c.requests.empty() ? Role::dim : base},
             {"LATEST", latest, base}},
            {RowAction::Kind::drill, c.name, 0}));
    }
    return out;
}

std::vector<Row> listenRows(const Snapshot& s, const Columns& cols) {
    std::vector<Row> out;
    // seats() has already set the order, with wholly deaf seats first; the rows keep it.
    for (const auto& seat : seats(s)) {
        auto [listenText, listenColour] = listening(seat.held(), seat.deaf());
        std::vector<std::string> where;
        for (const auto& p : seat.posts) where.push_back("#" + p.channel + " " + age(p.ageS));
        // The dash stays for a seat that listens somewhere but has no status row.
        std::string says = "\u2014";
        Role saysColour = Role::dim;
        if (seat.status) {
            says = UnicodeText::upper(seat.status->state) + (seat.status->stalled ? " (OLD)" : "");
            if (seat.status->on) says += " \u00b7 " + *seat.status->on;
            // Blocked is tested before stalled, so an old blocked status stays amber even though
            // its text says (OLD).
            saysColour = seat.status->state == "blocked" ? Role::amber : seat.status->stalled ? Role::dim : Role::text;
        }
        RowAction action;
        // A seat may have several posts; the row opens the first one's channel. A seat without
        // posts keeps the default action.
        if (!seat.posts.empty()) action = {RowAction::Kind::drill, seat.posts.front().channel, 0};
        out.push_back(picked(cols,
                             {{"SEAT", seat.actor, Role::accent1},
                              {"LISTENING", listenText, listenColour},
                              {"WHERE", where.empty() ? "\u2014" : joined(where, " \u00b7 "),
                               where.empty() ? Role::dim : Role::text},
                              {"SAYS", says, saysColour}},
                             action));
    }
    return out;
}

// Sort key for the ledger; a state not listed here goes last.
int claimRank(const std::string& state) {
    if (state == "conflict") return 0;
    if (state == "stalled") return 1;
    if (state == "held") return 2;
    return 3;
}

std::vector<Row> ledgerRows(const Snapshot& s, const Columns& cols) {
    // Holds pointers into the snapshot to avoid copying claims for the sort. They stay valid
    // because the snapshot is not changed here, and the rows take copies of the text.
    std::vector<std::pair<const std::string*, const Claim*>> claims;
    for (const auto& c : s.channels)
        for (const auto& claim : c.claims) claims.emplace_back(&c.name, &claim);
    // State first, then channel name, then claim id, so the order does not depend on how the
    // snapshot lists its channels.
    std::stable_sort(claims.begin(), claims.end(), [](const auto& a, const auto& b) {
        const int ra = claimRank(a.second->state), rb = claimRank(b.second->state);
        if (ra != rb) return ra < rb;
        if (*a.first != *b.first) return *a.first < *b.first;
        return a.second->claimId < b.second->claimId;
    });
    std::vector<Row> out;
    for (const auto& [channel, claim] : claims) {
        // These cases mirror claimRank(); a new state needs a place in both.
        const Role stateColour = claim->state == "conflict" ? Role::alert
                                 : claim->state == "stalled" ? Role::amber
                                 : claim->state == "held"    ? Role::primary
                                                             : Role::dim;
        out.push_back(picked(cols,
                             {{"CLAIM", claim->claimId, Role::accent1},
                              {"HOLDER", claim->holder, Role::text},
                              {"STATE", UnicodeText::upper(claim->state), stateColour},
                              {"CHANNEL", "#" + *channel, Role::text},
                              {"NOTE", claim->note.value_or("\u2014"), claim->note ? Role::text : Role::dim}},
                             {RowAction::Kind::drill, *channel, 0}));
    }
    return out;
}

// Requests stay in snapshot order, channel by channel, without any sorting.
std::vector<Row> requestRows(const Snapshot& s, const Columns& cols) {
    std::vector<Row> out;
    for (const auto& c : s.channels)
        for (const auto& r : c.requests)
            out.push_back(picked(cols,
                                 {{"REQUEST", r.reqId, Role::accent1},
                                  {"TITLE", r.title, Role::text},
                                  {"+1", r.seconders >= 1 ? std::to_string(r.seconders) : "\u2014",
                                   r.seconders >= 1 ? Role::primary : Role::dim},
                                  {"CHANNEL", "#" + c.name, Role::text}},
                                 {RowAction::Kind::drill, c.name, 0}));
    return out;
}

std::vector<Row> rosterRows(const Snapshot& s) {
    std::vector<Row> out;
    // No registry gives no rows, just like an empty one; count() tells the two apart with "?"
    // against "0".
    if (!s.actors) return out;
    std::vector<Actor> actors = *s.actors;
    std::stable_sort(actors.begin(), actors.end(), [](const Actor& a, const Actor& b) {
        // When exactly one of the two has authorities, that one goes first; otherwise the id
        // decides.
        if (a.authorities.empty() != b.authorities.empty()) return !a.authorities.empty();
        return a.id < b.id;
    });
    for (const auto& a : actors) {
        const bool self = a.id == s.identity;
        // Cells are written directly in the order SEAT, KIND, AUTHORITIES, without picked(), so a
        // change to the roster's columns must be repeated here.
        out.push_back(Row{{a.id + (self ? "  \u2190 THIS CONSOLE" : ""), UnicodeText::upper(a.kind),
                           a.authorities.empty() ? "converse only" : joined(a.authorities, " \u00b7 ")},
                          {self ? Role::primary : Role::accent1, a.kind == "human" ? Role::accent3 : Role::text,
                           a.authorities.empty() ? Role::dim : Role::text},
                          {}});
    }
    return out;
}

}  // namespace

std::string_view rawValue(Section section) { return kSectionNames[int(section)]; }

// The match is exact, so "needs" in lower case finds nothing.
std::optional<Section> sectionFromRaw(std::string_view raw) {
    for (Section s : allSections)
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

// Wraps from the last section to the first. It relies on each section's number being its position
// in allSections.
Section nextSection(Section section) { return allSections[(size_t(section) + 1) % allSections.size()]; }

// The numbers are shares of the width, and each list adds up to 1; keep that sum when changing a
// column. The narrow layout drops whole columns, and picked() then drops their cells.
Columns columns(Section section, bool wide) {
    switch (section) {
        case Section::needs: return {};
        case Section::channels:
            if (wide)
                return {{"CHANNEL", 0.15}, {"LAST", 0.07}, {"SEQ", 0.07}, {"LISTENING", 0.16}, {"REQ", 0.05}, {"LATEST", 0.5}};
            return {{"CHANNEL", 0.2}, {"LAST", 0.1}, {"LISTENING", 0.26}, {"LATEST", 0.44}};
        case Section::listen:
            if (wide) return {{"SEAT", 0.18}, {"LISTENING", 0.16}, {"WHERE", 0.3}, {"SAYS", 0.36}};
            return {{"SEAT", 0.34}, {"LISTENING", 0.3}, {"WHERE", 0.36}};
        case Section::ledger:
            if (wide) return {{"CLAIM", 0.32}, {"HOLDER", 0.16}, {"STATE", 0.12}, {"CHANNEL", 0.12}, {"NOTE", 0.28}};
            return {{"CLAIM", 0.46}, {"HOLDER", 0.28}, {"STATE", 0.26}};
        case Section::requests:
            if (wide) return {{"REQUEST", 0.3}, {"TITLE", 0.5}, {"+1", 0.06}, {"CHANNEL", 0.14}};
            return {{"REQUEST", 0.44}, {"TITLE", 0.56}};
        // The roster ignores `wide`, which is why rosterRows() can use fixed positions.
        case Section::roster: return {{"SEAT", 0.3}, {"KIND", 0.14}, {"AUTHORITIES", 0.56}};
    }
    return {};
}

// Only the channels section uses `now` for its rows.
std::vector<Row> rows(Section section, const Snapshot& snapshot, bool wide, double now) {
    const Columns cols = columns(section, wide);
    switch (section) {
        case Section::needs: return {};
        case Section::channels: return channelRows(snapshot, cols, now);
        case Section::listen: return listenRows(snapshot, cols);
        case Section::ledger: return ledgerRows(snapshot, cols);
        case Section::requests: return requestRows(snapshot, cols);
        case Section::roster: return rosterRows(snapshot);
    }
    return {};
}

std::pair<std::string, Role> listening(int64_t held, int64_t deaf) {
    // No listeners at all is shown as a dim dash, not as a warning.
    if (held == 0 && deaf == 0) return {"\u2014", Role::dim};
    std::vector<std::string> parts;
    if (held >= 1) parts.push_back(std::to_string(held) + " HELD");
    if (deaf >= 1) parts.push_back(std::to_string(deaf) + " DEAF");
    // One held listener is enough for the normal colour: 2 and 1 read "2 HELD · 1 DEAF" in text
    // colour, while 0 and 1 read "1 DEAF" in amber.
    return {joined(parts, " \u00b7 "), held != 0 ? Role::text : Role::amber};
}

std::string count(Section section, const Snapshot& s) {
    switch (section) {
        case Section::needs: return s.attentionLabel();
        case Section::channels: return std::to_string(s.channels.size());
        // Held out of all: 3 held and 2 deaf read "3/5".
        case Section::listen: return std::to_string(s.held()) + "/" + std::to_string(s.held() + s.deaf());
        case Section::ledger: {
            size_t claims = 0;
            for (const auto& c : s.channels) claims += c.claims.size();
            return std::to_string(claims);
        }
        case Section::requests: return std::to_string(s.requests());
        case Section::roster: return s.actors ? std::to_string(s.actors->size()) : "?";
    }
    return "";
}

std::string summary(Section section, const Snapshot& s, double now) {
    switch (section) {
        case Section::needs:
            // The wording turns on whether the snapshot lists any authorities, not on whether
            // anything is waiting.
            if (!s.authorities.empty()) return "YOU ZIRE " + UnicodeText::upper(joined(s.authorities, " \u00b7 "));
            return UnicodeText::upper(s.identity) + " HOLDS NO AUTHORITY \u00b7 ANSWER IN AN AGENT SESSION";
        case Section::channels: {
            // Active means a message less than 3600 seconds old; a channel without a last time is
            // not counted. This limit is separate from channelStaleAfter, which dims the rows.
            const auto active = std::count_if(s.channels.begin(), s.channels.end(),
                                              [&](const Channel& c) { return c.lastAt && now - *c.lastAt < 3600; });
            std::string out = std::to_string(active) + " ACTIVE \u00b7 1H";
            // Unknown channels are mentioned only when there are some, so the usual line stays
            // short.
            if (!s.unknownChannels.empty()) out += " \u00b7 " + std::to_string(s.unknownChannels.size()) + " UNKNOWN";
            return out;
        }
        case Section::listen:
            return std::to_string(s.held()) + " HELD \u00b7 " + std::to_string(s.deaf()) +
                   " DEAF \u00b7 LISTENING \u2260 ONLINE";
        case Section::ledger: return "WORK CLAIMS \u00b7 CONFLICTS FIRST";
        case Section::requests: return "OPEN FLEET REQUESTS";
        case Section::roster: return "SEATS IN THE REGISTRY";
    }
    return "";
}

// Only the needs section changes colour with the snapshot; the others are fixed.
Role blockColour(Section section, const Snapshot& s) {
    switch (section) {
        case Section::needs:
            // Unknown channels raise the colour even with no open needs, because needs() leaves
            // them out. blackout() matters only inside this branch, where it turns amber into
            // alert.
            if (s.attentionCount >= 1 || !s.unknownChannels.empty()) return s.blackout() ? Role::alert : Role::amber;
            return Role::band;
        case Section::channels: return Role::accent3;
        case Section::listen: return Role::accent1;
        case Section::ledger: return Role::band;
        case Section::requests: return Role::accent0;
        case Section::roster: return Role::accent3;
    }
    return Role::band;
}

}  // namespace vorn::Tollo
