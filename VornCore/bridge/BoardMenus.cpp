/*
 * Builds the board's menus as plain item trees and leaves showing them, and acting on a pick, to
 * the caller. Items come from two makers, one for enabled actions and one for greyed text, and an
 * action that concerns one session or one choice carries its id or alias as its value. The recover
 * menu is assembled from sections whose rows each hold a submenu. Two small mappings turn an
 * Option digit into a pane index and a click region into a glow target.
 */
#include "VornCore/bridge/BoardMenus.h"

#include <algorithm>
#include <cmath>

#include "VornCore/agents/SessionControls.h"
#include "VornCore/bridge/BoardColours.h"
#include "VornCore/bridge/BoardPanes.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::BoardMenus {
namespace {

using Does = Item::Does;

Item action(std::string title, Does does, std::string value = {}) {
    return Item{std::move(title), does, true, false, std::move(value), {}};
}

Item disabled(std::string title) { return Item{std::move(title), Does::none, false, false, {}, {}}; }

void section(std::vector<Item>& out, const std::string& heading, const std::vector<SessionLedger::Entry>& entries,
             double now) {
    // An empty group adds nothing, not even its heading, so recover can pass both groups
    // unchecked.
    if (entries.empty()) return;
    out.push_back(disabled(heading));
    const Date nowDate = BoardPanes::ledgerDate(now);
    for (const auto& e : entries) {
        std::string title = e.name;
        if (e.goneAt) title += " \u00B7 LOST " + BoardColours::ago(BoardPanes::ledgerDate(*e.goneAt), nowDate);
        if (e.title) title += "  \u00B7  " + *e.title;
        // The row itself resumes the session, and its submenu offers the same resume beside
        // restart and dismiss. Each carries the session id, so a pick does not depend on the row's
        // place in the menu.
        Item item = action(title, Does::resume, e.sessionId);
        item.children = {action("Resume last session", Does::resume, e.sessionId),
                         action("New conversation in " + e.name, Does::restart, e.sessionId), Item::line(),
                         action("Dismiss", Does::dismiss, e.sessionId)};
        out.push_back(std::move(item));
    }
}

}  // namespace

std::vector<Item> pad(const std::string& label, const std::optional<std::string>& moveBlocker) {
    std::vector<Item> out{action("Go to " + label + "'s terminal", Does::watch), Item::line(),
                          action("End " + label + "\u2026", Does::end)};
    // The blocker is matched by its exact wording: "already in Vorn" drops the item, while any
    // other text shows it greyed with the reason. Rewording that phrase where it is produced would
    // bring the greyed item back.
    if (!moveBlocker) out.push_back(action("Move " + label + " into Vorn\u2026", Does::move));
    else if (*moveBlocker != "already in Vorn")
        out.push_back(disabled("Move " + label + " into Vorn \u2014 " + *moveBlocker));
    return out;
}

std::vector<Item> recoverRow(const SessionLedger::Entry& e) {
    return {action("Resume " + e.name + " \u00B7 last session", Does::resume, e.sessionId),
            action("Restart " + e.name + " \u00B7 new conversation", Does::restart, e.sessionId), Item::line(),
            action("Dismiss " + e.name, Does::dismiss, e.sessionId)};
}

std::vector<Item> recover(const std::vector<SessionLedger::Entry>& recoverable, size_t lost, double now) {
    // The first L entries are taken as the lost ones, so the caller must put those first. The
    // clamp keeps the split inside the list when lost is larger than it.
    const size_t L = std::min(lost, recoverable.size());
    const std::vector<SessionLedger::Entry> lostGroup(recoverable.begin(), recoverable.begin() + static_cast<long>(L));
    const std::vector<SessionLedger::Entry> older(recoverable.begin() + static_cast<long>(L), recoverable.end());
    std::vector<Item> out;
    section(out, "LOST IN RESTART \u00B7 " + std::to_string(L), lostGroup, now);
    if (L >= 1) {
        out.push_back(action("RESUME ALL " + std::to_string(L), Does::resumeAll));
        out.push_back(Item::line());
    }
    const std::string M = std::to_string(older.size());
    // With 5 entries and lost 2 this heads "OLDER · 3" and the last item reads "DISMISS OLDER
    // (3)"; with lost 0 it is "LOST WITHOUT /EXIT · 5" and "DISMISS ALL (5)".
    section(out, (L >= 1 ? "OLDER \u00B7 " : "LOST WITHOUT /EXIT \u00B7 ") + M, older, now);
    if (!older.empty()) {
        out.push_back(Item::line());
        out.push_back(action((L >= 1 ? "DISMISS OLDER (" : "DISMISS ALL (") + M + ")", Does::dismissOlder));
    }
    return out;
}

std::vector<Item> modes() {
    std::vector<Item> out;
    // Only the title is upper-cased; the value keeps the mode's own spelling for the pick.
    for (auto m : SessionControls::modes) out.push_back(action(UnicodeText::upper(std::string(m)), Does::pick, std::string(m)));
    return out;
}

std::vector<Item> models() {
    std::vector<Item> out;
    for (const auto& m : SessionControls::models) out.push_back(action(std::string(m.label), Does::pick, std::string(m.alias)));
    return out;
}

Question endIdle(const std::vector<std::string>& labels) {
    const std::string n = std::to_string(labels.size());
    std::string joined;
    for (const auto& l : labels) joined += (joined.empty() ? "" : ", ") + l;
    return {"End " + n + " idle session" + (labels.size() == 1 ? "" : "s") + "?",
            joined + "\n\nEach gets /exit (Claude saves and quits); a session that won't exit is left running, never forced.",
            {"End " + n, "Cancel"}};
}

std::optional<PaneKey> paneKey(bool option, const std::string& chars) {
    // The size test comes before chars[0] is read, so empty input yields no key. '4' gives left 3
    // and '5' gives right 0; exactly one side is set.
    if (!option || chars.size() != 1 || chars[0] < '1' || chars[0] > '7') return std::nullopt;
    const int n = chars[0] - '0';
    if (n <= 4) return PaneKey{n - 1, std::nullopt};
    return PaneKey{std::nullopt, n - 5};
}

// The key drops fractions, so a corner at 12.7, 40.2 gives "12,40" and shifts within the same
// whole point keep the key.
Hover hover(const Rect& rect, bool square) {
    return {rect, square ? 2.0 : std::min(rect.h / 2, 12.0),
            std::to_string(static_cast<long long>(std::trunc(rect.x))) + "," +
                std::to_string(static_cast<long long>(std::trunc(rect.y)))};
}

}  // namespace vorn::BoardMenus
