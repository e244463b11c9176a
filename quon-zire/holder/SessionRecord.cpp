/*
 * Turns the holder's state into a JSON record and stores it as a file. status_snapshot() gathers
 * the values, record_text() makes the text, and write_session_record() writes it to a temporary
 * that is renamed over the record. A reader therefore finds the old record or the new one, not
 * half of one. Temporaries left behind by interrupted writes are cleared separately.
 */
#include "quon-zire/holder/SessionRecord.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include <nlohmann/json.hpp>

#include "quon-zera/JsonWriter.h"
#include "quon-zire/common/HolderVersion.h"

namespace quon {

// The first match wins: an exit outranks a call for attention, which outranks recent output.
// Output 1499 ms old still means "working", 1500 ms means "idle".
std::string terminal_state_word(const HolderState& state, SteadyTime now) {
    if (state.exit) return "exited";
    if (state.attention) return "waiting";
    if (!state.last_output_instant) return "idle";
    return now - *state.last_output_instant < std::chrono::milliseconds(1500) ? "working" : "idle";
}

nlohmann::json status_snapshot(const HolderState& state) {
    using nlohmann::json;
    json record = json::object();
    std::string word;
    json command = json::array();
    // The pid and exit code start as the terminal child's; for an agent session the lane's summary
    // replaces both.
    std::int64_t pid = state.child;
    std::optional<std::int64_t> exit = state.exit;
    if (state.lane) {
        LaneSummary summary = state.lane->summary();
        word = summary.state;
        for (const auto& part : summary.command) command.push_back(part);
        pid = summary.pid;
        exit = summary.exit_code;
        // Comes before the common members, so that a member of the same name set below takes
        // precedence over the lane's.
        state.lane->add_record_members(record);
        record["cli_answers"] = state.allow_cli_answers;
    } else {
        word = terminal_state_word(state, std::chrono::steady_clock::now());
        for (const auto& part : state.command) command.push_back(part);
    }
    record["boot_id"] = state.boot_id;
    // The cast cuts the fraction: 12.9 is recorded as 12.
    record["bytes_per_sec"] = static_cast<std::int64_t>(state.bytes_per_sec);
    record["cols"] = state.cols;
    record["command"] = std::move(command);
    record["created_at"] = state.created_at;
    record["crew"] = state.crew;
    record["cwd"] = state.cwd;
    // An unset optional leaves its key out of the record instead of writing null; the other
    // optional members do the same.
    if (state.effort) record["effort"] = *state.effort;
    if (exit) record["exit_code"] = *exit;
    record["holder"] = std::string(kHolderBanner);
    record["holder_pid"] = static_cast<std::int64_t>(::getpid());
    record["id"] = state.id;
    record["lane"] = state.lane ? "agent" : "raw";
    if (state.last_output_at) record["last_output_at"] = *state.last_output_at;
    record["last_seen"] = now_secs();
    if (state.mode) record["mode"] = *state.mode;
    if (state.model) record["model"] = *state.model;
    record["pid"] = pid;
    if (state.recovered_from) record["recovered_from"] = *state.recovered_from;
    record["rows"] = state.rows;
    record["schema"] = kRecordSchema;
    record["signals"] = state.signals;
    record["state"] = word;
    json actors = json::array();
    std::int64_t read_only = 0, connected = 0;
    for (const Viewer& viewer : state.viewers) {
        if (viewer.gone || viewer.closing) continue;  // dropped during this turn, or refused a place
        ++connected;
        if (viewer.role == ViewerRole::viewer) ++read_only;
        // Legacy viewers are counted but not listed. One viewer-role, one legacy and one closing
        // connection give viewers 2, viewers_read_only 1 and a single entry in viewer_actors.
        if (viewer.role == ViewerRole::legacy) continue;
        actors.push_back({{"actor", viewer.actor ? json(*viewer.actor) : json(nullptr)},
                          {"role", std::string(role_word(viewer.role))},
                          {"viewer", viewer.number}});
    }
    record["viewer_actors"] = std::move(actors);
    record["viewers"] = connected;
    record["viewers_read_only"] = read_only;
    return record;
}

std::string record_text(const nlohmann::json& record) {
    std::string text;
    // Replaces whatever a failed write_json left in the text, so the result is still a JSON
    // object.
    if (!write_json(record, text)) text = "{}";
    return text;
}

namespace {

// Removes a file or an empty directory at `path`; the reason when that fails.
std::optional<std::string> remove_entry(const std::string& path, bool directory) {
    // An entry already gone counts as removed. Neither call follows a symbolic link at the path,
    // and rmdir fails on a directory that is not empty.
    if ((directory ? ::rmdir(path.c_str()) : ::unlink(path.c_str())) == 0 || errno == ENOENT) return std::nullopt;
    return "cannot remove " + path + " (" + std::strerror(errno) + ")";
}

// Opens the temporary for writing when it is a regular file of ours with one link, or once what is in
// the way has been removed; -1 when it cannot be, with the reason in `outcome`.
int open_record_tmp(const std::string& path, RecordWrite& outcome) {
    // Two attempts at most: the first may remove what is in the way, the second has to succeed
    // with a fresh file.
    for (int attempt = 0;; ++attempt) {
        // Not truncated before it is known to be ours alone; never waiting on a planted FIFO.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        // Saved at once because the calls that follow may overwrite errno.
        int error = errno;
        struct stat st{};
        // The checks look at the open descriptor, not at the path, so they describe the very file
        // that will be written. Their order matters: ftruncate runs only after type, owner and
        // link count have passed. fchmod is needed because the mode given to open applies only to
        // a file it creates.
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            st.st_nlink == 1 && ::ftruncate(fd, 0) == 0 && ::fchmod(fd, 0600) == 0)
            return fd;
        if (fd >= 0) ::close(fd);
        struct stat found{};
        // Out of descriptors, whatever stands at the path is not in the way.
        if ((fd < 0 && (error == EMFILE || error == ENFILE)) || ::lstat(path.c_str(), &found) != 0) {
            // With a descriptor opened, the call that failed is lstat and errno is its own;
            // otherwise the saved error of open is the reason.
            outcome.problem = "cannot create " + path + " (" + std::strerror(fd >= 0 ? errno : error) + ")";
            return -1;
        }
        if (attempt > 0) {
            outcome.problem = path + " is in the way again after its removal";
            return -1;
        }
        if (auto failed = remove_entry(path, S_ISDIR(found.st_mode))) {
            outcome.problem = *failed;
            return -1;
        }
        // This note remains when the second attempt succeeds, so an outcome can be written and
        // still carry a problem. Success has to be read from the written flag.
        outcome.problem = "removed " + path + ": not a regular file of this session";
    }
}

}  // namespace

RecordWrite write_session_record(const SessionPaths& paths, const std::string& text) {
    RecordWrite outcome;
    int fd = open_record_tmp(paths.record_tmp, outcome);
    if (fd < 0) return outcome;
    std::size_t done = 0;
    int error = 0;
    // write may take only part of the text, so the loop goes on from the bytes done and repeats a
    // call that a signal interrupted.
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so a full disk is reported in its place.
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // close can report a write error that was delayed, so its failure counts too, but it does not
    // replace an earlier one.
    if (::close(fd) != 0 && error == 0) error = errno;
    // The record is untouched at this point. The partial temporary stays, and the next write
    // truncates it when it opens the file.
    if (done != text.size() || error != 0) {
        outcome.problem = "cannot write " + paths.record_tmp + " (" + std::strerror(error) + ")";
        return outcome;
    }
    // rename replaces an existing record in one step, which is why the text must be complete and
    // closed before it.
    if (std::rename(paths.record_tmp.c_str(), paths.record.c_str()) != 0) {
        outcome.problem = "cannot rename " + paths.record_tmp + " (" + std::strerror(errno) + ")";
        return outcome;
    }
    outcome.written = true;
    return outcome;
}

void remove_stale_record_temporaries(const SessionPaths& paths, const std::string& dir) {
    struct stat own{};
    // This session's own temporary goes whatever its age or size, and a failure to remove it is
    // ignored here because the next write tries again and reports it.
    if (::lstat(paths.record_tmp.c_str(), &own) == 0) remove_entry(paths.record_tmp, S_ISDIR(own.st_mode));
    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(listing)) {
        std::string_view name(entry->d_name);
        if (!name.ends_with(".json.tmp")) continue;
        struct stat st{};
        // Looks at the entry itself, so a symbolic link is not taken for a regular file and stays.
        // For an empty regular file, an age of 59 seconds keeps it and 60 removes it.
        if (::fstatat(::dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Another holder's rewrite leaves its temporary empty only for a moment.
        if (S_ISREG(st.st_mode) && st.st_size == 0 && now - st.st_mtime >= 60)
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
}

}  // namespace quon
