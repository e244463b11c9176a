/*
 * Marks a session's record as dismissed by rewriting the whole file. verb_dismiss checks the id,
 * then that the record exists, then the flag, and answers at the first check that settles the
 * matter, before anything is written. Otherwise replace_record_file writes a temporary file and
 * renames it over the record, so a reader finds the old record or the new one, never half of
 * either.
 */
#include "quon-zire/cli/DismissVerb.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "quon-zera/JsonWriter.h"
#include "quon-zera/Utf8.h"
#include "quon-zire/cli/LostSession.h"
#include "quon-zire/cli/RecordFields.h"
#include "quon-zire/cli/VerbOutcome.h"
#include "quon-zire/cli/VerbSession.h"

namespace quon {
namespace {

double seconds_since_epoch() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    double seconds = std::chrono::duration<double>(since).count();
    return seconds < 0 ? 0 : seconds;
}

}  // namespace

bool replace_record_file(const SessionPaths& paths, const nlohmann::json& record) {
    std::string text;
    if (!write_json(record, text)) return false;
    // O_NOFOLLOW makes the open fail when the temporary name is a symbolic link, so the truncation
    // cannot hit the link's target.
    int fd = ::open(paths.record_tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    bool written = write_all(fd, text);
    // Closed even after a failed write, and its result counts because some file systems report a
    // write error only here.
    bool closed = ::close(fd) == 0;
    if (written && closed && std::rename(paths.record_tmp.c_str(), paths.record.c_str()) == 0) return true;
    ::unlink(paths.record_tmp.c_str());
    return false;
}

void verb_dismiss(const std::vector<std::string>& args) {
    if (args.empty()) finish(failure("usage: quon-hold dismiss <id>", exit_code::usage));
    const std::string& id = args[0];
    auto paths = verb_session_paths(id);
    // An id that cannot name a session is refused like any other verb does, never reported as "gone".
    if (!paths)
        print_json_and_exit({{"error", "no_such_session"}, {"id", utf8_lossy(id)}, {"ok", false}},
                            exit_code::no_such_session);
    struct stat st{};
    // Only ENOENT means "gone"; after another lstat error the verb goes on to load the record.
    if (::lstat(paths->record.c_str(), &st) != 0 && errno == ENOENT)
        print_json_and_exit({{"already", "gone"}, {"id", id}, {"ok", true}}, exit_code::ok);
    auto record = load_record_status(id);
    // Returning here keeps the time of the first dismissal: a repeated call does not move
    // `dismissed_at`.
    if (field_flag(record, "dismissed") == true)
        print_json_and_exit({{"already", "dismissed"}, {"id", id}, {"ok", true}}, exit_code::ok);
    record["dismissed"] = true;
    record["dismissed_at"] = seconds_since_epoch();
    if (!replace_record_file(*paths, record))
        print_json_and_exit({{"error", "write_failed"}, {"id", id}, {"ok", false}}, exit_code::no_answer);
    print_json_and_exit({{"dismissed", true}, {"id", id}, {"ok", true}}, exit_code::ok);
}

}  // namespace quon
