// Agents ended or restarted: the polite end ("/exit",
// asking first when a person is there), restarting an exited agent, the stale-version restart and
// notice, and the command line's end and restart by tab name or pid. Remote tabs are never
// restarted, and a tab that cannot be ended says so instead of pretending.
#include "Vorn/agenttile/EndRestart.h"

#include "Vorn/agenttile/LinkTile.h"

#include "Platform/files/Paths.h"
#include "Platform/files/ReadOnlyFile.h"
#include "Platform/ui/Alert.h"
#include "Platform/ui/Application.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/SessionEnd.h"
#include "Vorn/base/Log.h"
#include "VornCore/agenttile/TabCommands.h"
#include "VornCore/transcripts/ClaudeVersion.h"

namespace vorn {

namespace {

// Gives one entry per session in the same order, because callers use the position that
// TabCommands::endTarget returns as an index straight into `tile_.sessions`.
std::vector<TabCommands::Named> named(const std::vector<LinkTile::Session>& sessions) {
    std::vector<TabCommands::Named> out;
    for (const auto& s : sessions) out.push_back({s.name, s.pid, s.lane != nullptr});
    return out;
}

// Lane tabs, remote tabs and exited tabs do not count as stale, whatever version they carry. Both
// restartStaleIdle and noteClaudeUpdate rely on this one test, so the notice and the restart
// question speak of the same tabs.
bool stale(const LinkTile::Session& s, const std::optional<std::string>& installed) {
    return !s.lane && !s.remote && s.state != "exited" && ClaudeVersion::isOlder(s.version, installed);
}

}  // namespace

// Hands the end to SessionEnd::run with callbacks and does the rest in `completion`: the tab is
// removed or restarted only once that reports the agent as ended. An index out of range, or a
// declined question, does nothing.
void EndRestart::confirmEnd(int i, bool thenRestart, bool ask) {
    if (i < 0 || i >= int(tile_.sessions.size())) return;
    // A copy, not a reference, so the name, host and pid used below stay valid even if the session
    // list changes while the question is up.
    const LinkTile::Session s = tile_.sessions[size_t(i)];
    if (ask && !SessionEnd::confirm(s.name, s.host, s.state)) return;
    // An agent of this host kind goes no further, so SessionEnd::run is not reached. The flash
    // here is for the callers that skip the question.
    if (s.host.kind == AgentHost::Kind::other) {
        if (!ask) tile_.flash(s.name + " CAN'T BE ENDED FROM VORN");
        return;
    }
    // The callbacks carry the pill key instead of `i`, since an index may point at another tab by
    // the time they run. The weak pointer lets them do nothing once the tile is gone.
    const std::string key = tile_.pillKey(s);
    std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
    SessionEnd::Callbacks callbacks;
    callbacks.exitMenu = [weak, key] {
        if (auto t = weak.lock()) t->screenPrompts().stopTasksIfAsked(key);
    };
    callbacks.hailHolder = [weak](const std::string& id, const std::string& text) {
        if (auto t = weak.lock())
            if (t->onHailHolder) t->onHailHolder(id, text);
    };
    callbacks.endHolder = [weak](const std::string& id) {
        if (auto t = weak.lock())
            if (t->onEndHolder) t->onEndHolder(id);
    };
    callbacks.status = [weak](const std::string& text) {
        if (auto t = weak.lock()) t->flash(text);
    };
    const int64_t pid = s.pid;
    // A failed end leaves the tab as it is. The pid is reported first and the tab looked up after
    // that, so a change to the list made by `onEnded` is seen; a tab gone by then needs no more
    // work.
    callbacks.completion = [weak, key, pid, thenRestart](bool ended) {
        auto t = weak.lock();
        if (!t || !ended) return;
        if (t->onEnded && pid > 0) t->onEnded(pid);
        auto index = t->indexByKey(key);
        if (!index) return;
        // The restart passes `fresh` as false, so a tab without a lane asks to resume its recorded
        // conversation.
        if (thenRestart) t->ends().restart(int(*index), false);
        else t->unlink(int(*index));
    };
    SessionEnd::run(s.name, s.pid, s.host, s.state, ask, std::move(callbacks));
}

// Sorts the stale tabs into idle ones, which are restarted after one question, and the rest, which
// are only named as left running. With three stale tabs of which one is idle, the question offers
// 1 idle tab and lists the other two.
void EndRestart::restartStaleIdle() {
    std::vector<std::pair<std::string, std::string>> idle;  // (pill key, name)
    std::vector<std::string> busy;
    for (const auto& s : tile_.sessions) {
        // Idle tabs are kept as pill keys, not indexes, because ending one can shift the positions
        // of those after it.
        if (!stale(s, claudeInstalled)) continue;
        if (s.state == "idle") idle.emplace_back(tile_.pillKey(s), s.name);
        else busy.push_back(s.name);
    }
    const std::string version = claudeInstalled.value_or("");
    if (idle.empty()) {
        if (!busy.empty()) tile_.flash("NO IDLE TAB TO RESTART \u00B7 " + std::to_string(busy.size()) + " BUSY");
        else tile_.flash("EVERY TAB IS ON CLAUDE " + version);
        return;
    }
    auto join = [](const std::vector<std::string>& names) {
        std::string out;
        for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
        return out;
    };
    std::vector<std::string> idleNames;
    for (const auto& [key, name] : idle) idleNames.push_back(name);
    Alert alert;
    alert.messageText = "Restart " + std::to_string(idle.size()) + " idle tab" + (idle.size() == 1 ? "" : "s") +
                        " on Claude " + version + "?";
    alert.informativeText = join(idleNames) + "\n\nEach gets /exit, then resumes the same conversation on the new Claude.";
    if (!busy.empty()) alert.informativeText += "\n\nLeft running (working or blocked): " + join(busy);
    alert.addButton("Restart");
    alert.addButton("Cancel");
    Application::shared().activate(true);
    // "Restart" was added first, so only the first button's answer goes on; every other way out of
    // the alert ends nothing.
    if (alert.runModal() != ModalResponseValue::alertFirstButtonReturn) return;
    // Each end may move the others: every tab is looked up again, and one gone by now is skipped.
    for (const auto& [key, name] : idle)
        if (auto index = tile_.indexByKey(key)) confirmEnd(int(*index), true, false);
}

// Only builds a request and passes it to `onRestart`, which does the actual work. Remote tabs and
// tabs without a folder are turned away with a flash before that.
void EndRestart::restart(int i, bool fresh) {
    if (i < 0 || i >= int(tile_.sessions.size())) return;
    const LinkTile::Session& s = tile_.sessions[size_t(i)];
    if (s.remote) return tile_.flash(s.name + " RUNS ON ANOTHER MAC \u2014 RESTART IT THERE");
    if (!s.cwd) return tile_.flash(s.name + " \u00B7 NO FOLDER ON RECORD \u2014 CAN'T RESTART");
    tile_.flash("RESTARTING " + s.name + (fresh ? " \u00B7 NEW CONVERSATION\u2026" : " \u00B7 RESUMING\u2026"));
    if (!tile_.onRestart) return;
    LinkTile::RestartRequest r;
    r.folder = *s.cwd;
    r.pid = s.pid;
    // A lane tab is identified by its lane id and agent and gets no resume id, even when `fresh`
    // is false. Other tabs carry their session id unless a new conversation was asked for.
    if (s.lane) r.lane = std::make_pair(s.lane->id, s.laneAgent);
    else if (!fresh) r.resume = s.sessionId;
    tile_.onRestart(r);
}

// Takes the installed version from the target of the `claude` link in the home folder and keeps it
// in `claudeInstalled`, which restartStaleIdle uses later.
void EndRestart::noteClaudeUpdate() {
    claudeInstalled = ClaudeVersion::installed(readLink(Paths::home() + "/.local/bin/claude"));
    if (!claudeInstalled || claudeInstalled == announced_) return;
    std::vector<std::string> older;
    for (const auto& s : tile_.sessions)
        if (stale(s, claudeInstalled)) older.push_back(s.name);
    if (older.empty()) return;
    // Set only once there is an older tab to tell of. A version found while no tab is stale stays
    // unannounced, so a later call can still give the notice.
    announced_ = claudeInstalled;
    std::string names;
    for (const auto& n : older) names += (names.empty() ? "" : ", ") + n;
    Log::info("link: Claude " + *claudeInstalled + " installed \u2014 " + std::to_string(older.size()) +
              " tab(s) on older: " + names);
    tile_.flash("CLAUDE " + *claudeInstalled + " INSTALLED \u00B7 " + std::to_string(older.size()) + " TAB" +
          (older.size() == 1 ? "" : "S") + " ON OLDER \u2191 \u00B7 RIGHT-CLICK \u2192 END & RESTART");
}

// Resolves the word to a tab and ends it without a question. The returned pair is success and the
// reply text.
std::pair<bool, std::string> EndRestart::endTab(const std::string& word) {
    auto j = TabCommands::endTarget(named(tile_.sessions), word);
    if (!j) return {false, "no tab " + word};
    const LinkTile::Session& s = tile_.sessions[*j];
    if (s.host.kind == AgentHost::Kind::other) {
        tile_.flash(s.name + " CAN'T BE ENDED FROM VORN");
        return {false, s.name + " can't be ended from Vorn"};
    }
    // The name is copied before the call because `s` refers into the session list, and confirmEnd
    // may lead to that tab being removed.
    const std::string name = s.name;
    confirmEnd(int(*j), false, false);
    // The reply does not look at the outcome that `completion` receives; it says that the end was
    // asked for.
    return {true, TabCommands::endReply(name)};
}

// Unlike the restart after confirmEnd, this one takes only tabs already in the "exited" state and
// never ends a running agent itself.
std::pair<bool, std::string> EndRestart::restartTab(const std::string& word, bool fresh) {
    auto j = TabCommands::endTarget(named(tile_.sessions), word);
    if (!j) return {false, "no tab " + word};
    // Copied so that the reply can still be worded from it after `restart` has run the tile's
    // callback.
    const LinkTile::Session s = tile_.sessions[*j];
    if (s.remote) return {false, s.name + " runs on another Mac \u2014 restart it there"};
    if (s.state != "exited") return {false, TabCommands::notExitedReply(s.name, s.state)};
    restart(int(*j), fresh);
    return {true, TabCommands::restartReply(s.name, s.lane != nullptr, fresh, s.sessionId)};
}

}  // namespace vorn
