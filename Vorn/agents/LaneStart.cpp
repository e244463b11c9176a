/*
 * Launches a holder detached, then works out from its record, its pid and its socket whether it
 * serves or died. launch() enters the start in a map that find() reads; callers poll fate() or
 * block in await(), and the first settled answer is kept. A second map, keyed by agent, holds the
 * reason of the last death for knownMissing(). Both maps are function statics without a lock, so
 * calls must stay on one thread.
 */
#include "Vorn/agents/LaneStart.h"

#include <unistd.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "Platform/core/ChildProcess.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/net/StreamSocket.h"
#include "Platform/system/Environment.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/Pid.h"
#include "Vorn/base/Log.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

struct Missing {
    std::string reason;
    // settingsStamp() as it was when the death was noticed, compared later as whole text.
    std::string stamp;
};

std::map<std::string, Missing>& missing() {
    static std::map<std::string, Missing> known;
    return known;
}

// Weak pointers, so the map keeps no start alive: whoever holds the result of launch() owns it.
std::map<std::string, std::weak_ptr<LaneStart>>& watched() {
    static std::map<std::string, std::weak_ptr<LaneStart>> all;
    return all;
}

// A file whose attributes cannot be read gives "-", so creating or deleting a profile changes the
// stamp just as an edit does.
std::string modified(const std::string& path) {
    auto a = FileSystem::attributes(path);
    return a ? std::to_string(a->modified.time_since_epoch().count()) : "-";
}

// What the holder's search for `agent`'s program depends on, as one text.
std::string settingsStamp(const std::string& agent) {
    std::string stamp;
    // For an agent "abc" the third name is QUON_ABC_BIN. Unset and empty variables give the same
    // text.
    for (const std::string& name : {std::string("PATH"), std::string("SHELL"), "QUON_" + UnicodeText::upper(agent) + "_BIN"})
        stamp += name + "=" + Environment::value(name).value_or("") + "\n";
    const std::string home = Paths::home();
    for (const char* file : {".profile", ".bash_profile", ".bash_login", ".bashrc", ".zprofile", ".zshenv", ".zshrc",
                             ".zlogin", ".config/vorn/vorn.toml"})
        stamp += std::string(file) + "@" + modified(Paths::join(home, file)) + "\n";
    return stamp;
}

// Blank lines are skipped: "a\nb\n\n" gives "b", and text of nothing but white space gives "".
std::string lastLine(const std::string& text) {
    const std::string clean = UnicodeText::sanitized(text);
    std::string last;
    for (auto line : UnicodeText::splitLineBreaks(clean)) {
        auto trimmed = UnicodeText::trimWhite(line);
        if (!trimmed.empty()) last = std::string(trimmed);
    }
    return last;
}

}  // namespace

Result<std::shared_ptr<LaneStart>, std::string> LaneStart::launch(const std::vector<std::string>& argv,
                                                                  const std::map<std::string, std::string>& environment,
                                                                  const std::string& id, const std::string& agent) {
    std::shared_ptr<LaneStart> start(new LaneStart());
    start->id_ = id;
    start->agent_ = agent;
    const std::string folder = Paths::join(Paths::caches(), "holder-starts");
    Paths::makeDirectories(folder, 0700);
    start->errorPath_ = Paths::join(folder, id + ".err");
    auto launched = ChildProcess::launchDetached(argv, environment, start->errorPath_);
    if (!launched) {
        FileSystem::remove(start->errorPath_);
        return tl::unexpected(launched.error());
    }
    start->pid_ = *launched;
    auto& all = watched();
    // Entries whose start was let go are dropped here, which keeps the map from growing with every
    // launch.
    std::erase_if(all, [](const auto& entry) { return entry.second.expired(); });
    // A second launch under the same id replaces the first for find().
    all[id] = start;
    return start;
}

std::shared_ptr<LaneStart> LaneStart::find(const std::string& id) {
    auto it = watched().find(id);
    return it == watched().end() ? nullptr : it->second.lock();
}

LaneStart::Fate LaneStart::fate() {
    // A settled fate is final, so the cleanup below runs once and later calls touch no files.
    if (fate_ != Fate::starting) return fate_;
    const std::string base = Paths::join(LaneLink::sessionsFolder(), id_);
    // The program launched leaves once its holder has the socket in place (or has failed); the
    // holder then writes its record when its agent runs.
    if (auto record = LaneLink::record(id_); record && record->is_object()) {
        fate_ = Fate::serving;
        // A holder that serves disproves the reason remembered for its agent.
        missing().erase(agent_);
        FileSystem::remove(errorPath_);
        return fate_;
    }
    if (Pid::alive(pid_)) return fate_;
    // The launched program has left, but something still accepts on the socket: the record may yet
    // come, so the fate stays starting.
    if (auto fd = StreamSocket::connectUnix(base + ".sock")) {
        ::close(*fd);
        return fate_;
    }
    // Gone before it served: whatever it said last is the reason, and its leftovers go with it.
    fate_ = Fate::died;
    // Read before the error file is removed below; an unreadable or blank one falls back to the
    // plain sentence.
    const std::string said = lastLine(readWholeFile(errorPath_, 1u << 16).value_or(""));
    reason_ = said.empty() ? "the session holder ended before it served" : said;
    FileSystem::remove(errorPath_);
    FileSystem::remove(base + ".sock");
    FileSystem::remove(base + ".json");
    missing()[agent_] = Missing{reason_, settingsStamp(agent_)};
    Log::warn("lane: [" + id_ + "] ended before it served \u2014 " + reason_);
    return fate_;
}

// Blocks the calling thread, looking every 20 ms. The fate is asked before the clock, so zero
// seconds still gets one look.
LaneStart::Fate LaneStart::await(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (fate() == Fate::starting && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fate_;
}

std::optional<std::string> LaneStart::knownMissing(const std::string& agent) {
    auto it = missing().find(agent);
    if (it == missing().end()) return std::nullopt;
    // A changed stamp erases the entry, so putting the old settings back does not revive the
    // refusal.
    if (it->second.stamp != settingsStamp(agent)) {
        missing().erase(it);
        return std::nullopt;
    }
    return it->second.reason;
}

void LaneStart::forgetMissing(const std::string& agent) { missing().erase(agent); }

}  // namespace vorn
