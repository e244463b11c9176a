/*
 * Keeps one folder's calendars in memory and reads them again when its contents change. use picks
 * the folder and calls reload, which renews the watches and queues a reading; the watches lead to
 * changed, which waits for quiet and calls reload again. The answer comes back on the loop and
 * replaces the stored calendars that events expands. Numbered readings decide which answer counts,
 * as several may be under way.
 */
#include "Platform/ui/CalendarFolder.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "Platform/core/RunLoop.h"
#include "Platform/core/SerialQueue.h"
#include "Platform/files/FileWatcher.h"
#include "Platform/files/Paths.h"
#include "Platform/log/SystemLog.h"
#include "Platform/ui/CalendarFiles.h"

namespace vorn {

// Only the folder object holds this for long, so a queued reading keeps a weak pointer and learns
// from it whether the folder object still exists.
struct CalendarFolder::State {
    explicit State(RunLoop& loop) : loop(loop), queue("vorn.calendar.files", loop), watcher(loop) {}
    RunLoop& loop;
    SerialQueue queue;
    FileWatcher watcher;
    std::vector<uint64_t> watches;
    uint64_t settleTimer = 0;
    uint64_t wanted = 0;  // the reading whose answer counts (an older one's is dropped)
    std::shared_ptr<const CalendarFiles::Calendars> calendars;
};

CalendarFolder& CalendarFolder::shared() {
    static CalendarFolder* folder = new CalendarFolder(RunLoop::main());
    return *folder;
}

CalendarFolder::CalendarFolder(RunLoop& loop) : state_(std::make_shared<State>(loop)) {}

CalendarFolder::~CalendarFolder() {
    // The timer's function uses this object, so it must not run after it is gone.
    if (state_->settleTimer) state_->loop.cancel(state_->settleTimer);
    // A reading still on the queue finds the state gone and drops its answer.
    state_->wanted = 0;
}

namespace {

std::string expanded(const std::string& folder) {
    if (folder == "~") return Paths::home();
    if (folder.rfind("~/", 0) == 0) return Paths::home() + folder.substr(1);
    return folder;
}

}  // namespace

void CalendarFolder::use(const std::optional<std::string>& folder) {
    std::optional<std::string> chosen;
    if (folder && !folder->empty()) chosen = expanded(*folder);
    if (chosen == folder_) return;
    folder_ = chosen;
    // The old folder's events vanish at once instead of showing until the new one is read.
    state_->calendars.reset();
    skipped_.clear();
    reload();
}

EventStore::Status CalendarFolder::status() const {
    if (!folder_) return EventStore::Status::notDetermined;
    if (::access(folder_->c_str(), R_OK | X_OK) == 0) return EventStore::Status::fullAccess;
    return errno == ENOENT || errno == ENOTDIR ? EventStore::Status::notDetermined : EventStore::Status::denied;
}

std::vector<EventStore::Event> CalendarFolder::events(double from, double to) const {
    if (!state_->calendars || status() != EventStore::Status::fullAccess) return {};
    return CalendarFiles::events(*state_->calendars, from, to);
}

void CalendarFolder::reload(std::function<void()> read) {
    // Watching starts before the reading, so a change made during it brings another reading.
    rewatch();
    if (!folder_) return;
    const uint64_t reading = ++state_->wanted;
    std::weak_ptr<State> weak = state_;
    state_->queue.async<std::shared_ptr<CalendarFiles::Reading>>(
        [folder = *folder_] { return std::make_shared<CalendarFiles::Reading>(CalendarFiles::readFolder(folder)); },
        [this, weak, reading, folder = *folder_, done = std::move(read)](std::shared_ptr<CalendarFiles::Reading> files) {
            auto state = weak.lock();
            // If readings 7 and 8 are both queued, 7 is dropped because wanted is 8. The folder is
            // compared too, since choosing none starts no new reading and leaves the number as it
            // was.
            if (!state || reading != state->wanted || folder_ != folder) return;
            state->calendars = files->calendars;
            skipped_ = files->skipped;
            ++readings_;
            for (const auto& why : skipped_) SystemLog::info("calendar: left out " + why);
            if (done) done();
        });
}

// Watches the folder and each calendar folder in it; a folder that is not there yet is looked for
// in its parent, so that a calendar made later is read.
void CalendarFolder::rewatch() {
    // Rebuilt on each reload, so that newly made calendar folders are watched too.
    for (auto id : state_->watches) state_->watcher.cancel(id);
    state_->watches.clear();
    if (!folder_) return;
    auto onChange = [this](unsigned) { changed(); };
    std::vector<std::string> paths{*folder_};
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(*folder_, ec))
        if (std::error_code e; entry.is_directory(e)) paths.push_back(entry.path().string());
    if (ec) paths = {std::filesystem::path(*folder_).parent_path().string()};
    for (const auto& path : paths)
        if (auto id = state_->watcher.watch(path, FileAll, onChange)) state_->watches.push_back(*id);
}

void CalendarFolder::changed() {
    auto& loop = state_->loop;
    // Each change restarts the wait: changes at 0, 0.1 and 0.2 seconds give one reading at 0.45.
    if (state_->settleTimer) loop.cancel(state_->settleTimer);
    state_->settleTimer = loop.after(settle, [this] {
        state_->settleTimer = 0;
        reload();
    });
}

}  // namespace vorn
