#pragma once
// The folder of the user's calendar files (CalendarFiles), kept read: it is read on a queue of its
// own ("vorn.calendar.files") when it is chosen and again whenever it or one of its calendar folders
// changes (inotify, gathered for a moment so that a sync tool's burst of writes reads once), and the
// events are answered from what was read last, without touching the disk on the main thread. The
// application's access is the folder's: readable is full access, missing is not yet determined (a
// request looks again), unreadable is denied. Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ui/EventStore.h"

namespace vorn {

class RunLoop;

class CalendarFolder {
public:
    // The application's, on the main loop.
    static CalendarFolder& shared();
    explicit CalendarFolder(RunLoop& loop);
    ~CalendarFolder();
    CalendarFolder(const CalendarFolder&) = delete;
    CalendarFolder& operator=(const CalendarFolder&) = delete;

    // The folder to read ("~/" is the home); none: the calendar files are not used.
    void use(const std::optional<std::string>& folder);
    const std::optional<std::string>& folder() const { return folder_; }

    EventStore::Status status() const;
    std::vector<EventStore::Event> events(double from, double to) const;
    // Reads the folder again now (a request for access after the folder appeared); `read` runs on
    // the loop once this reading's events are in place (not when a later one took its place).
    void reload(std::function<void()> read = nullptr);

    // Readings finished so far, and the files left out of the last one ("<file>: <why>").
    uint64_t readings() const { return readings_; }
    const std::vector<std::string>& skipped() const { return skipped_; }

    // How long changes are gathered before the folder is read again.
    static constexpr double settle = 0.25;

private:
    void rewatch();
    void changed();

    struct State;
    std::shared_ptr<State> state_;
    std::optional<std::string> folder_;
    uint64_t readings_ = 0;
    std::vector<std::string> skipped_;
};

}  // namespace vorn
