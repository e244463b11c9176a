#include "quon-zire/cli/EndVerb.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include "quon-zera/HolderFrame.h"
#include "quon-zire/common/BootId.h"
#include "quon-zire/cli/ClientSocket.h"
#include "quon-zire/cli/RecordFields.h"
#include "quon-zire/cli/RecordScan.h"
#include "quon-zire/cli/VerbSession.h"

namespace quon {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kCloseWait = std::chrono::seconds(2);
constexpr auto kExitWait = std::chrono::seconds(2);

int milliseconds_until(Clock::time_point deadline, int most) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, most));
}

// Reads and discards what the holder sends until it closes the connection or the time is up.
void wait_for_close(int fd) {
    auto deadline = Clock::now() + kCloseWait;
    char discard[4096];
    while (Clock::now() < deadline) {
        pollfd entry{fd, POLLIN, 0};
        int ready = ::poll(&entry, 1, milliseconds_until(deadline, 100));
        if (ready <= 0) continue;
        if (::read(fd, discard, sizeof discard) <= 0) return;
    }
}

// Waits for the process to stop answering signal 0; true when it has gone.
bool wait_for_exit(long long pid) {
    auto deadline = Clock::now() + kExitWait;
    while (process_answers(pid)) {
        if (Clock::now() >= deadline) return false;
        ::poll(nullptr, 0, milliseconds_until(deadline, 50));
    }
    return true;
}

// Sends the kill op; when the holder does not take it (its socket is gone, it turned the connection
// away, or it does not stop), ends it with SIGTERM and then SIGKILL, saying which it took.
VerbOutcome end_live_holder(const std::string& id, const SessionPaths& paths, long long pid) {
    const std::string holder = "holder " + std::to_string(pid);
    const std::string ended = "ended " + id + "\n";
    auto fd = connect_session_socket(paths.socket);
    if (fd) {
        send_whole(*fd, encode_json_frame({{"op", "kill"}}));
        wait_for_close(*fd);
        ::close(*fd);
        if (wait_for_exit(pid)) return {exit_code::ok, ended, ""};
    }
    // Only this session's own holder is signalled, never a program that has its number now.
    if (!process_holds_session(pid, id))
        return failure(fd ? holder + " did not exit" : holder + " is alive but its socket does not answer",
                       exit_code::no_answer);
    std::string said = human_message(holder + " did not take the kill op; sent SIGTERM");
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    if (wait_for_exit(pid)) return {exit_code::ok, ended, said};
    said += human_message(holder + " did not end on SIGTERM; sent SIGKILL");
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    if (!wait_for_exit(pid)) return {exit_code::no_answer, "", said + human_message(holder + " did not exit")};
    // Killed where it stood, it could not remove its own files.
    ::unlink(paths.record.c_str());
    ::unlink(paths.socket.c_str());
    return {exit_code::ok, ended, said};
}

}  // namespace

VerbOutcome run_end(const std::vector<std::string>& args) {
    if (args.empty()) return failure("usage: quon-hold end <id>", exit_code::usage);
    const std::string& id = args.front();
    auto paths = verb_session_paths(id);
    if (!paths) return failure(not_a_session_message(id), exit_code::no_such_session);
    auto text = read_record_file(paths->record);
    if (!text) return failure("no session " + id, exit_code::no_such_session);
    auto record = parse_record(*text).value_or(nullptr);
    auto pid = field_integer(record, "holder_pid").value_or(0);
    const bool alive = holder_is_alive(record, current_boot(), id);
    if (alive && !is_quon_holder(record))
        return failure(id + " is held by a Tamsel vorn-hold: a second client on its socket would displace its "
                            "viewer — use `vorn term kill " + id + "` from the tile",
                       exit_code::refused);
    // A holder whose socket still takes connections is serving the session, whatever its record
    // says of its process: it is asked to end, and removes its own files.
    if (alive || (is_quon_holder(record) && socket_answers(paths->socket))) return end_live_holder(id, *paths, pid);
    ::unlink(paths->record.c_str());
    ::unlink(paths->socket.c_str());
    return {exit_code::ok, "",
            human_message("holder " + std::to_string(pid) + " is already gone; clearing the record")};
}

void verb_end(const std::vector<std::string>& args) { finish(run_end(args)); }

}  // namespace quon
