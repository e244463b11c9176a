/*
 * Builds the whole menu as a tree of plain items, from top to bottom, out of one set of inputs.
 * Each row that does something carries an Action holding the ids, folder, key or pid needed to
 * carry it out later, so nothing is started here. Sections put down separators without looking at
 * their neighbours, and a last pass over the tree removes the surplus ones. The wording for agent
 * kinds comes from one shared test, so the folder runs and the kind submenus agree on which are
 * structured.
 */
#include "VornCore/agenttile/AgentsMenu.h"

#include <algorithm>

#include "VornCore/text/RawValue.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/transcripts/AgentRecord.h"

namespace vorn::AgentsMenu {

namespace {

Item act(std::string title, Action a) { return {std::move(title), false, true, std::move(a), {}}; }

std::string joined(const std::vector<std::string>& parts, const std::string& sep) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : sep) + p;
    return out;
}

bool isLanePlan(NewSession kind, bool laneHolder) {
    return NewSessions::plan(kind, laneHolder, "").kind == NewSessions::Plan::Kind::lane;
}

// Lower ranks sort first; a state word not named here goes last with the rest.
int stateRank(const std::string& state) {
    if (state == "working") return 0;
    if (state == "waiting") return 1;
    return 2;
}

// A separator stands only between two runs of items: none opens or ends a menu, none follows
// another (a section may turn out empty), in every submenu too.
void tidy(std::vector<Item>& items) {
    std::vector<Item> kept;
    for (auto& item : items) {
        // The test looks at the last item kept, not the last one read, so line, A, line, line, B
        // becomes A, line, B.
        if (item.separator && (kept.empty() || kept.back().separator)) continue;
        // Children are tidied before the move, since the item is empty of them afterwards.
        tidy(item.children);
        kept.push_back(std::move(item));
    }
    while (!kept.empty() && kept.back().separator) kept.pop_back();
    items = std::move(kept);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> folderRuns(bool structured, bool laneHolder, const std::set<std::string>& found) {
    // The plain Claude run is there whatever the inputs; the other rows depend on them.
    std::vector<std::pair<std::string, std::string>> out{{"claude", "Start Claude"}};
    if (structured) out.emplace_back("claude-structured", "Start Claude \u00B7 structured");
    for (NewSession kind : NewSessions::offered(found)) {
        const std::string raw(rawValue(kind));
        if (kind == NewSession::shell) {
            out.emplace_back(raw, "Open a shell");
            continue;
        }
        // A raw value "abc" gives "Start Abc". It must not be empty, as substr(1) would throw; the
        // cast keeps toupper defined for bytes above 127.
        std::string verb = "Start " + std::string(1, char(std::toupper(static_cast<unsigned char>(raw[0])))) + raw.substr(1);
        if (isLanePlan(kind, laneHolder)) verb += " \u00B7 structured";
        out.emplace_back(raw, verb);
    }
    return out;
}

std::string folderTitle(const std::string& folder, const std::string& home) {
    std::string shown = folder;
    // Every path starts with an empty prefix, so without the first test an empty home would put
    // "~" before each of them.
    if (!home.empty() && UnicodeText::startsWith(folder, home)) shown = "~" + folder.substr(home.size());
    return AgentRecord::projectName(folder) + "   " + shown;
}

std::vector<Item> build(const Inputs& in) {
    std::vector<Item> menu;
    if (!in.lost.empty()) {
        const std::string n = std::to_string(in.lost.size());
        menu.push_back(Item::label("LOST IN RESTART \u00B7 " + n));
        // RESUME ALL and the single rows share one action kind and differ only in how many ids
        // they carry.
        Action all{Action::Kind::resumeLost};
        std::vector<std::string> names;
        for (const auto& l : in.lost) {
            all.ids.push_back(l.sessionId);
            names.push_back(l.name);
        }
        menu.push_back(act("RESUME ALL " + n + " \u2014 " + joined(names, ", "), all));
        for (const auto& l : in.lost) {
            Action one{Action::Kind::resumeLost};
            one.ids = {l.sessionId};
            menu.push_back(act("RESUME " + l.name + (l.title ? "  \u00B7  " + *l.title : ""), one));
        }
        menu.push_back(Item::line());
    }
    if (in.recordFolder) {
        const std::string project = AgentRecord::projectName(*in.recordFolder);
        Action a{Action::Kind::pickNew};
        a.folder = *in.recordFolder;
        menu.push_back(act("NEW \u00B7 " + project, a));
        // The first row already holds its own copy of the action, so changing the kind here
        // affects only the structured row.
        a.kind = Action::Kind::pickStructured;
        Item s = act("NEW \u00B7 STRUCTURED \u00B7 " + project, a);
        // Without a structured starter the row stays visible but can't be chosen.
        s.enabled = in.structured;
        menu.push_back(s);
    }
    if (!in.recent.empty()) {
        Item projects = Item::label("NEW IN PROJECT");
        // label() returns a disabled item, so each row that carries a submenu is enabled by hand.
        projects.enabled = true;
        for (const auto& f : in.recent) {
            Action a{Action::Kind::pickNew};
            a.folder = f;
            projects.children.push_back(act(folderTitle(f, in.home), a));
        }
        menu.push_back(projects);
    }
    Item inFolder = Item::label("NEW IN FOLDER");
    inFolder.enabled = true;
    for (const auto& [key, verb] : folderRuns(in.structured, in.laneHolder, in.found)) {
        Action a{Action::Kind::chooseFolder};
        // The action keeps the key as folderRuns gave it; only the title is upper-cased.
        a.key = key;
        inFolder.children.push_back(act(UnicodeText::upper(key) + "\u2026", a));
    }
    menu.push_back(inFolder);
    for (NewSession kind : NewSessions::offered(in.found)) {
        Item sub = Item::label("NEW " + NewSessions::title(kind));
        sub.enabled = true;
        // A disabled first row says where the session will open.
        sub.children.push_back(
            Item::label(isLanePlan(kind, in.laneHolder) ? "STRUCTURED \u00B7 A DERODADODE TAB" : "A VORN\u00B7TERM WINDOW"));
        // The lambda holds sub and kind by reference, so it must not outlive this pass of the
        // loop.
        auto start = [&](const std::string& title, const std::string& folder) {
            Action a{Action::Kind::startKind};
            a.session = kind;
            a.folder = folder;
            sub.children.push_back(act(title, a));
        };
        if (in.currentFolder) start(folderTitle(*in.currentFolder, in.home), *in.currentFolder);
        if (kind == NewSession::shell) start("HOME   ~", in.home);
        if (!in.recent.empty()) {
            // The current folder already has its row above and is skipped below. If it is the only
            // recent one, this separator meets the next with nothing between, and tidy drops one.
            sub.children.push_back(Item::line());
            for (const auto& f : in.recent)
                if (!in.currentFolder || f != *in.currentFolder) start(folderTitle(f, in.home), f);
        }
        sub.children.push_back(Item::line());
        Action choose{Action::Kind::chooseFolder};
        choose.key = std::string(rawValue(kind));
        sub.children.push_back(act("FOLDER\u2026", choose));
        menu.push_back(sub);
    }
    if (in.outsideTabs > 0) {
        menu.push_back(Item::line());
        menu.push_back(act("MOVE IDLE ITERM / TERMINAL SESSIONS INTO VORN (" + std::to_string(in.outsideTabs) + " THERE)\u2026",
                           Action{Action::Kind::moveAll}));
    }
    // Added even when no untabbed agent follows; tidy removes it if it ends up doubled or last.
    menu.push_back(Item::line());
    for (const auto& live : in.untabbed) {
        Action a{Action::Kind::pick};
        a.pid = live.pid;
        menu.push_back(act(live.label + "  \u00B7  " + live.state + "  \u00B7  " + live.host, a));
    }
    if (!in.remotes.empty()) {
        menu.push_back(Item::line());
        for (const auto& r : in.remotes) {
            // No answer yet and an empty answer both become an empty list here, so the title reads
            // "0 SESSIONS" for either; r.rows is asked again below to tell "ASKING…" from "NO
            // SESSIONS".
            const std::vector<RemoteLobbyRules::Listed> rows = r.rows.value_or(std::vector<RemoteLobbyRules::Listed>{});
            Item sub = Item::label(RemoteLobbyRules::shortLabel(r.host) + "   " + std::to_string(rows.size()) + " SESSION" +
                                   (rows.size() == 1 ? "" : "S"));
            sub.enabled = true;
            // An error doesn't hide rows already held: they are still listed under it.
            if (r.error) sub.children.push_back(Item::label("UNREACHABLE \u00B7 " + *r.error));
            else if (rows.empty()) sub.children.push_back(Item::label(r.rows ? "NO SESSIONS" : "ASKING\u2026"));
            // Tabs are matched by host and id together, so the same id on two hosts stays
            // distinct. The pointers here and in sorted refer into rows, which must not change
            // while they are in use.
            std::vector<const RemoteLobbyRules::Listed*> fresh;
            for (const auto& row : rows)
                if (!in.remoteTabs.count({r.host, row.id})) fresh.push_back(&row);
            // A single unlinked session needs no ADD ALL, as its own row does the same. The ids go
            // in listed order, not in the sorted order of the rows.
            if (fresh.size() >= 2) {
                Action all{Action::Kind::addAll};
                all.host = r.host;
                for (const auto* row : fresh) all.ids.push_back(row->id);
                sub.children.push_back(act("ADD ALL " + std::to_string(fresh.size()), all));
                sub.children.push_back(Item::line());
            }
            std::vector<const RemoteLobbyRules::Listed*> sorted;
            for (const auto& row : rows) sorted.push_back(&row);
            // Working comes first, then waiting, then the rest, and by crew within each: idle "a",
            // waiting "b", working "c" come out as c, b, a. Full ties keep the listed order.
            std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
                if (stateRank(a->state) != stateRank(b->state)) return stateRank(a->state) < stateRank(b->state);
                return a->crew < b->crew;
            });
            for (const auto* row : sorted) {
                std::string title = UnicodeText::upper(row->crew) + "  \u00B7  " + UnicodeText::upper(row->state) +
                                    (row->lane == "agent" ? "  \u00B7  STRUCTURED" : "");
                // A session that already has a tab stays in the list as a disabled row without an
                // action.
                if (in.remoteTabs.count({r.host, row->id})) {
                    Item linked = Item::label(title + "  \u00B7  LINKED");
                    sub.children.push_back(linked);
                    continue;
                }
                Action a{Action::Kind::addRemote};
                a.host = r.host;
                a.id = row->id;
                sub.children.push_back(act(title, a));
            }
            // The submenu is copied into the menu, so all its children must be in place by now.
            menu.push_back(sub);
        }
    }
    // Must come last, when every section is in place: with no untabbed agents and no remotes, for
    // example, the separator put down for them would otherwise end the menu.
    tidy(menu);
    return menu;
}

}  // namespace vorn::AgentsMenu
