// The agents menu of the add button, made from the item tree with the tile's current data; the
// folder panel; the recent projects and the installed-tools probe, both worked out off the main
// thread (the menu shows their last results).
#include "Vorn/agenttile/AgentsMenuView.h"

#include "Vorn/agenttile/LinkTile.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "Platform/core/Background.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/files/ReadOnlyFile.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/system/Environment.h"
#include "Platform/system/LoginShell.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/OpenPanel.h"
#include "Vorn/agents/AgentHosts.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/RemoteLobby.h"
#include "Vorn/agenttile/RemoteTabs.h"
#include "VornCore/agenttile/AgentsMenu.h"
#include "VornCore/agenttile/TabRules.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

// One mutex guards both found() and recent(). It is not recursive, so a function holding it must
// not call agentsFound().
std::mutex& sharedMutex() {
    static std::mutex m;
    return m;
}
std::set<std::string>& found() {
    static std::set<std::string> s;
    return s;
}
std::vector<std::string>& recent() {
    static std::vector<std::string> r;
    return r;
}

// The tile's lobby (made when the tile is built).
RemoteLobby* lobbyOf(const LinkTile& tile) { return &tile.remoteTabs().lobby(); }

}  // namespace

// Returns a copy made under the lock, so the caller can walk the set while a later probe replaces
// it.
std::set<std::string> AgentsMenuView::agentsFound() {
    std::lock_guard<std::mutex> lock(sharedMutex());
    return found();
}

// Runs the probe command in a login shell on a background task, then posts the parsed names to the
// main run loop, which swaps them in under the lock. The poster and the environment are taken on
// the calling thread, before the task starts.
void AgentsMenuView::probeAgents() {
    auto poster = RunLoop::main().poster();
    Background::run("vorn.link.probe", [poster, environment = Environment::all()] {
        auto result = LoginShell::run(NewSessions::probe(), 10, environment);
        // A shell that did not launch leaves the previous set standing instead of emptying it.
        if (!result.launched) return;
        auto names = NewSessions::found(result.standardOutput);
        poster.post([names] {
            std::lock_guard<std::mutex> lock(sharedMutex());
            found() = names;
        });
    });
}

// Takes the newest .jsonl file of each project directory, reads the working folder from its
// beginning, filters out unsuitable folders, then sorts by file time and removes duplicates. It
// touches no shared state, so it can run on a background thread.
std::vector<std::string> AgentsMenuView::recentProjects(const std::string& home, size_t limit) {
    const std::string store = home + "/.claude/projects";
    struct Found {
        std::chrono::system_clock::time_point at;
        std::string folder;
    };
    std::vector<Found> all;
    for (const auto& project : FileSystem::list(store)) {
        const std::string dir = store + "/" + project;
        std::optional<std::pair<std::chrono::system_clock::time_point, std::string>> newest;
        for (const auto& name : FileSystem::list(dir)) {
            if (!UnicodeText::endsWith(name, ".jsonl")) continue;
            auto attrs = FileSystem::attributes(dir + "/" + name);
            // A file whose attributes cannot be read gets the earliest possible time: it loses to
            // any file with a later time but still stands if it is the sole candidate.
            auto at = attrs ? attrs->modified : std::chrono::system_clock::time_point::min();
            if (!newest || at > newest->first) newest = std::make_pair(at, dir + "/" + name);
        }
        if (!newest) continue;
        auto file = ReadOnlyFile::at(newest->second);
        if (!file) continue;
        std::string head;
        // Just the first 64 KiB are searched; a project whose marker lies further in is skipped.
        file->readAt(0, 65536, head);
        // The read can end in the middle of a multi-byte character, so the text is sanitized
        // before it is searched.
        head = UnicodeText::sanitized(std::move(head));
        const std::string marker = "\"cwd\":\"";
        auto at = head.find(marker);
        if (at == std::string::npos) continue;
        // The folder is the text between the marker and the next quote: "cwd":"/Users/a/b" gives
        // /Users/a/b. If the read ended before that quote, the project is skipped instead of
        // yielding half a path.
        auto end = head.find('"', at + marker.size());
        if (end == std::string::npos) continue;
        const std::string folder = head.substr(at + marker.size(), end - at - marker.size());
        // The folder comes from an old session and may have been deleted or moved since, so it
        // must still be a directory.
        if (!Paths::isDirectory(folder) || UnicodeText::contains(folder, ".vell-")) continue;
        const auto slash = folder.rfind('/');
        // Tests the last path component alone: /Users/a/.cache is dropped, /Users/a/.cache/x is
        // kept. For a path ending in a slash the comparison starts at the string's end, which is
        // allowed and does not match.
        if (slash != std::string::npos && folder.compare(slash + 1, 1, ".") == 0) continue;
        if (UnicodeText::startsWith(folder, "/private/tmp") || UnicodeText::startsWith(folder, "/tmp") ||
            UnicodeText::startsWith(folder, "/var/folders"))
            continue;
        all.push_back({newest->first, folder});
    }
    // Sorting comes before the duplicate check below, so a folder named by several projects keeps
    // the place of its newest session. Equal times stay in listing order.
    std::stable_sort(all.begin(), all.end(), [](const Found& a, const Found& b) { return a.at > b.at; });
    std::vector<std::string> out;
    for (const auto& f : all) {
        if (std::find(out.begin(), out.end(), f.folder) != out.end()) continue;
        out.push_back(f.folder);
        // Duplicates do not count towards the limit: with A, A, B, C and a limit of 2 the result
        // is A, B.
        if (out.size() == limit) break;
    }
    return out;
}

// Resolves the home folder on the calling thread, scans in the background, and replaces the whole
// list on the main run loop. The lock is held for that assignment alone, not during the file
// reads.
void AgentsMenuView::refreshRecentProjects() {
    auto poster = RunLoop::main().poster();
    const std::string home = Paths::home();
    Background::run("vorn.link.recent", [poster, home] {
        auto list = recentProjects(home, 14);
        poster.post([list] {
            std::lock_guard<std::mutex> lock(sharedMutex());
            recent() = list;
        });
    });
}

// Gathers a snapshot for AgentsMenu::build. The tile's callbacks are optional, so each is tested
// before it is called, and one that is not set leaves its part of the inputs empty.
AgentsMenu::Inputs AgentsMenuView::agentsMenuInputs() {
    AgentsMenu::Inputs in;
    if (tile_.lostInRestart)
        for (const auto& e : tile_.lostInRestart()) in.lost.push_back({e.sessionId, e.name, e.title});
    std::optional<AgentRecord> rec;
    // A remote tab's pid is not looked up among the local records, so `rec` stays empty for such a
    // tab.
    if (auto* tab = tile_.currentTab(); tab && !tab->remote) rec = tile_.record(tab->pid);
    if (rec) in.recordFolder = rec->cwd;
    if (auto* tab = tile_.currentTab()) {
        // The current folder comes from the first source that has one: the tab's own folder, the
        // local agent record, then the lane's link record if its "cwd" is a string. A remote tab
        // can use the first alone.
        if (tab->cwd) in.currentFolder = tab->cwd;
        else if (rec) in.currentFolder = rec->cwd;
        else if (tab->lane && !tab->remote)
            if (auto r = LaneLink::record(tab->lane->id))
                if (auto c = r->find("cwd"); c != r->end() && c->is_string()) in.currentFolder = c->get<std::string>();
    }
    in.structured = tile_.onNewStructured != nullptr;
    in.laneHolder = tile_.laneHolder;
    in.found = agentsFound();
    {
        // The inner block frees the mutex right after the copy. agentsFound() above locks the same
        // mutex, so moving that call in here would deadlock.
        std::lock_guard<std::mutex> lock(sharedMutex());
        in.recent = recent();
    }
    in.home = Paths::home();
    for (const auto& s : tile_.sessions)
        if (s.host.inTerminalProgram()) ++in.outsideTabs;
    if (tile_.roster)
        for (const auto& agent : tile_.roster()) {
            // Remote sessions are left out of the match because a pid from another machine can
            // equal a local one, which would hide an untabbed local agent.
            const bool tabbed = std::any_of(tile_.sessions.begin(), tile_.sessions.end(),
                                            [&](const LinkTile::Session& s) { return !s.remote && s.pid == agent.record.pid; });
            if (tabbed) continue;
            in.untabbed.push_back({agent.record.pid, agent.label(), "",
                                   TabRules::hostWord(AgentHosts::find(int32_t(agent.record.pid), agent.holderID))});
        }
    auto hosts = UserDefaults::standard().stringArray("remote.hosts").value_or(std::vector<std::string>{});
    for (const auto& h : hosts) {
        AgentsMenu::RemoteHost r{h, std::nullopt, std::nullopt};
        // A host the lobby has no entry for keeps both rows and error absent, so the menu can tell
        // "nothing heard yet" from an empty list of rows. The two are looked up separately, and
        // both may be present.
        if (RemoteLobby* lobby = lobbyOf(tile_)) {
            if (auto it = lobby->byHost.find(h); it != lobby->byHost.end()) r.rows = it->second;
            if (auto it = lobby->errors.find(h); it != lobby->errors.end()) r.error = it->second;
        }
        in.remotes.push_back(r);
    }
    for (const auto& s : tile_.sessions)
        if (s.remote) in.remoteTabs.insert({*s.remote, s.remoteID});
    return in;
}

// Carries out a chosen menu item, and also the action chooseFolder() builds once a folder is
// picked. State may have changed since the menu was built, so agents and remote rows are looked up
// again here, and a missing one is passed over without a message.
void AgentsMenuView::runAction(const AgentsMenu::Action& a) {
    using K = AgentsMenu::Action::Kind;
    switch (a.kind) {
        case K::none: return;
        case K::resumeLost:
            if (tile_.onResumeLost) tile_.onResumeLost(a.ids);
            return;
        case K::pickNew:
            tile_.flash("STARTING A NEW SESSION\u2026");
            if (tile_.onNew) tile_.onNew(a.folder);
            return;
        case K::pickStructured:
            tile_.flash("STARTING A STRUCTURED SESSION\u2026");
            if (tile_.onNewStructured) tile_.onNewStructured(a.folder);
            return;
        case K::chooseFolder: return chooseFolder(a.key);
        case K::startKind:
            // The session is dereferenced untested, so an action of this kind must carry one.
            tile_.flash("STARTING " + NewSessions::title(*a.session) + "\u2026");
            if (tile_.onNewSession) tile_.onNewSession(*a.session, a.folder);
            return;
        case K::moveAll:
            if (tile_.onMove) tile_.onMove(std::nullopt);
            return;
        case K::pick:
            // The agent is found by pid in the current roster; if it has gone since the menu
            // opened, the click does nothing.
            if (tile_.roster)
                for (const auto& agent : tile_.roster())
                    if (agent.record.pid == a.pid) return tile_.link(agent, true);
            return;
        case K::addRemote:
        case K::addAll: {
            RemoteLobby* lobby = lobbyOf(tile_);
            if (!lobby) return;
            auto it = lobby->byHost.find(a.host);
            if (it == lobby->byHost.end()) return;
            // Works on a copy of the rows, so the loop does not depend on the lobby's map staying
            // unchanged while tabs are added.
            const auto rows = it->second;
            // A single pick becomes a list of one, so both kinds share the loop below. Tabs are
            // added in the order of the ids, and an id with no matching row is skipped.
            const std::vector<std::string> ids = a.kind == K::addAll ? a.ids : std::vector<std::string>{a.id};
            for (const auto& id : ids)
                for (const auto& row : rows)
                    if (row.id == id) tile_.remoteTabs().addRemote(row);
            return;
        }
    }
}

// Takes the inputs first, then starts the remote poll, the probe and the project scan. What the
// probe and the scan find is posted to the main run loop and so shows up the next time a menu is
// built, not in this one.
std::shared_ptr<Menu> AgentsMenuView::agentsMenu() {
    auto in = agentsMenuInputs();
    if (RemoteLobby* lobby = lobbyOf(tile_); !in.remotes.empty() && lobby) lobby->poll();
    probeAgents();
    refreshRecentProjects();
    // The item handlers can run after the tile has closed, so they hold it weakly and do nothing
    // once it is gone.
    std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
    // A std::function because the builder calls itself for submenus, which a plain lambda cannot
    // do by name. Its captures by reference are sound because it is used just within this call.
    std::function<std::shared_ptr<Menu>(const std::vector<AgentsMenu::Item>&)> make =
        [&](const std::vector<AgentsMenu::Item>& items) {
            auto menu = Menu::make();
            for (const auto& item : items) {
                if (item.separator) {
                    menu->addItem(MenuItem::separator());
                    continue;
                }
                auto mi = MenuItem::make(item.title);
                mi->isEnabled = item.enabled;
                // An item with children opens its submenu and gets no action, even if its data
                // carries one.
                if (!item.children.empty()) mi->setSubmenu(make(item.children));
                else if (item.enabled && item.action.kind != AgentsMenu::Action::Kind::none)
                    mi->action = [weak, action = item.action](MenuItem&) {
                        if (auto t = weak.lock()) t->agentsMenuView().runAction(action);
                    };
                menu->addItem(mi);
            }
            return menu;
        };
    return make(AgentsMenu::build(in));
}

void AgentsMenuView::offerAgents(View& view, CGPoint point) { agentsMenu()->popUp(nullptr, point, &view); }

// Shows the folder panel with a pop-up of session kinds. `runs` pairs each kind's key with its
// button verb, and the pop-up's index is an index into it, so both handlers keep their own copy in
// the same order.
void AgentsMenuView::chooseFolder(const std::string& key) {
    const auto runs = AgentsMenu::folderRuns(tile_.onNewStructured != nullptr, tile_.laneHolder, agentsFound());
    auto panel = std::make_shared<OpenPanel>();
    panel->message = "Choose the folder for a new session";
    if (auto* tab = tile_.currentTab(); tab && !tab->remote)
        if (auto rec = tile_.record(tab->pid)) {
            auto slash = rec->cwd.rfind('/');
            // The panel opens on the parent, so the session's folder is there to pick: /Users/a/b
            // opens /Users/a, and /b opens the root.
            if (slash != std::string::npos) panel->directory = slash == 0 ? "/" : rec->cwd.substr(0, slash);
        }
    for (const auto& [k, verb] : runs) panel->popUpItems.push_back(verb);
    panel->popUpSelection = 0;
    // A key that is not among the runs leaves the first one selected. The prompt below reads that
    // entry, so `runs` must not be empty.
    for (size_t i = 0; i < runs.size(); ++i)
        if (runs[i].first == key) panel->popUpSelection = int(i);
    panel->prompt = runs[size_t(panel->popUpSelection)].second + " here";
    // A raw pointer, because the panel stores this handler: holding a shared pointer in it would
    // make the panel own itself and never be freed.
    OpenPanel* shown = panel.get();
    panel->onPopUpChange = [shown, runs](int i) { shown->prompt = runs[size_t(i)].second + " here"; };
    // The desktop's chooser answers later; the tile may have closed by then.
    std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
    panel->begin([weak, panel, runs](OpenPanel& answered) {
        auto self = weak.lock();
        if (!self) return;
        // No chooser could be shown: the tile says why, where the person asked for it.
        if (!answered.url && !answered.problem.empty()) return self->flash(UnicodeText::upper(answered.problem));
        // No folder and no problem means the person cancelled, so nothing is started or shown.
        if (!answered.url) return;
        // The kind is read from the pop-up as it stood at the answer, which can differ from the
        // `key` the panel was opened with.
        const std::string chosen = runs[size_t(answered.popUpSelection)].first;
        AgentsMenu::Action a;
        a.folder = *answered.url;
        if (chosen == "claude") a.kind = AgentsMenu::Action::Kind::pickNew;
        else if (chosen == "claude-structured") a.kind = AgentsMenu::Action::Kind::pickStructured;
        else if (auto kind = fromRaw<NewSession>(chosen)) {
            a.kind = AgentsMenu::Action::Kind::startKind;
            a.session = *kind;
        }
        // Going through runAction() gives a folder chosen here the same flash message and callback
        // as one picked straight from the menu.
        self->agentsMenuView().runAction(a);
    });
}

}  // namespace vorn
