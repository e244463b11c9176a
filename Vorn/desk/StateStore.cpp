/*
 * Persists the desk state to one JSON file and reads it back. A save only records the newest state
 * and arms one timer on the run loop; when that fires, or when a caller asks directly, the state
 * is encoded and written atomically. Reading either gives up quietly on a bad file or moves it out
 * of the way first.
 */
#include "Vorn/desk/StateStore.h"

#include <algorithm>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Vorn/base/Log.h"
#include "VornCore/desk/PersistedStateCoding.h"

namespace vorn {

StateStore::StateStore(RunLoop& loop, std::string path) : loop_(loop), path_(std::move(path)) {}

StateStore::~StateStore() {
    *alive_ = false;
    cancelPending();
}

std::string StateStore::url() {
    // Taken from the home at each call, never kept: a process that changes HOME (a test program
    // giving each case its own) must not go on writing into the first home it saw.
    std::string folder = Paths::appSupport();
    Paths::makeDirectories(folder);
    return Paths::join(folder, "state.json");
}

void StateStore::save(PersistedState state, double debounce) {
    latest_ = std::move(state);
    const double now = loop_.now();
    if (!unwrittenSince_) unwrittenSince_ = now;
    // With a debounce of 0.5 and a first unwritten save at 10.0, a save at 10.2 is due at 10.7,
    // but one at 11.8 is due at 12.0, not 12.3. If the loop is late and the next save comes at
    // 12.1, the outer max makes the delay zero, never negative.
    const double due = std::max(now, std::min(now + debounce, *unwrittenSince_ + kLongestWait));
    cancelPending();
    std::weak_ptr<bool> alive = alive_;
    // The flag is checked before any member is touched, since a callback that still ran after
    // destruction would hold a dangling this.
    pending_ = loop_.after(due - now, [this, alive] {
        auto token = alive.lock();
        if (!token || !*token) return;
        pending_ = 0;
        writeNow();
    });
}

void StateStore::cancelPending() {
    if (pending_) loop_.cancel(pending_);
    pending_ = 0;
}

Result<void, std::string> StateStore::writeNow() {
    // latest_ is kept after the write, so a direct call with no new save writes the same state
    // again.
    unwrittenSince_.reset();
    if (!latest_) return {};
    auto text = encodePersistedState(*latest_);
    Result<void, std::string> outcome;
    if (!text) {
        outcome = unexpected(text.error());
    } else {
        AtomicWriteOptions options;
        options.createParents = 0755;
        outcome = writeFileAtomically(path_, *text, options);
    }
    if (!outcome) {
        // One line per run of failures, so a stuck disk does not flood the log.
        if (!failing_) Log::warn("state: not saved (" + outcome.error() + "); the previous file stays");
        failing_ = true;
        return outcome;
    }
    failing_ = false;
    ++writes_;
    return {};
}

std::optional<PersistedState> StateStore::readSettingAside(const std::string& path) {
    if (!Paths::exists(path)) return std::nullopt;
    auto text = readWholeFile(path);
    std::string reason;
    if (text) {
        auto state = decodePersistedState(*text);
        if (state) return std::move(*state);
        reason = state.error();
    } else {
        reason = text.error();
    }
    const std::string aside = FileSystem::unusedName(path + ".bad");
    if (auto moved = FileSystem::move(path, aside); moved)
        Log::warn("desk state unreadable: " + reason + " — kept as " + Paths::fileName(aside));
    else
        Log::warn("desk state unreadable: " + reason + " — could not move it aside (" + moved.error() + ")");
    return std::nullopt;
}

std::optional<PersistedState> StateStore::read(const std::string& path) {
    auto text = readWholeFile(path);
    if (!text) return std::nullopt;
    auto state = decodePersistedState(*text);
    if (!state) return std::nullopt;
    return std::move(*state);
}

}  // namespace vorn
