#include "quon-zire/cli/HolderSpawn.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <nlohmann/json.hpp>

#include "quon-zera/Utf8.h"
#include "quon-zire/cli/VerbOutcome.h"
#include "quon-zire/cli/VerbSession.h"

namespace quon {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSocketWait = std::chrono::seconds(3);
constexpr auto kRecordWait = std::chrono::seconds(5);
constexpr int kCheckPauseMs = 25;
constexpr int kSettlePauseMs = 150;

int holder_exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128; }

bool entry_exists(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

// What the holder wrote to its standard error before it ended, without the program-name prefix and
// the line feed; "the holder exited <code>" when it wrote nothing.
std::string holder_reason(int error_fd, int status) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while (text.size() < 64 * 1024 && ((n = ::read(error_fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (auto last = text.rfind('\n'); last != std::string::npos) text.erase(0, last + 1);
    constexpr std::string_view kPrefix = "quon-hold: ";
    if (text.compare(0, kPrefix.size(), kPrefix) == 0) text.erase(0, kPrefix.size());
    if (!text.empty()) return utf8_lossy(text);
    return "the holder exited " + std::to_string(holder_exit_code(status));
}

// Waits for the holder's start-up outcome: its socket within 3 s, then its record within 5 s more,
// checking every 25 ms whether the holder has ended instead. A holder that ends before writing its
// record could not start its session (its vendor program cannot run, its resume id is refused): its
// exit code and its own reason are the outcome, and a socket it left to nobody is removed.
Result<void, HolderStartFailure> wait_for_start(const SessionPaths& paths, pid_t holder, int error_fd) {
    auto start = Clock::now();
    std::optional<Clock::time_point> socket_seen;  // when the socket was first seen
    for (;;) {
        if (!socket_seen && entry_exists(paths.socket)) socket_seen = Clock::now();
        if (socket_seen && entry_exists(paths.record)) return {};
        int status = 0;
        if (::waitpid(holder, &status, WNOHANG) == holder) {
            // A socket made and left, or made and seen, tells a holder that began to serve its session
            // from one that stopped before it had a place to answer.
            bool made = socket_seen || entry_exists(paths.socket);
            ::unlink(paths.socket.c_str());
            return unexpected(HolderStartFailure{made ? "spawn_failed" : "holder_did_not_answer",
                                                 holder_reason(error_fd, status), holder_exit_code(status)});
        }
        if (!socket_seen && Clock::now() - start >= kSocketWait)
            return unexpected(HolderStartFailure{"holder_did_not_answer", std::nullopt, std::nullopt});
        // A record that is late is not reported here: the answer reads it and says when it is missing.
        if (socket_seen && Clock::now() - *socket_seen >= kRecordWait) return {};
        ::poll(nullptr, 0, kCheckPauseMs);
    }
}

}  // namespace

std::string session_id_from(std::uint64_t epoch_nanoseconds, std::uint32_t pid) {
    auto value = static_cast<std::uint32_t>(epoch_nanoseconds) ^ static_cast<std::uint32_t>(pid << 20);
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    return text;
}

std::string make_session_id() {
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    return session_id_from(nanoseconds < 0 ? 0 : static_cast<std::uint64_t>(nanoseconds),
                           static_cast<std::uint32_t>(::getpid()));
}

std::optional<std::string> unused_session_id(const std::function<std::string()>& make,
                                             const std::function<bool(const std::string&)>& taken, int attempts) {
    for (int i = 0; i < attempts; ++i) {
        auto id = make();
        if (!taken(id)) return id;
    }
    return std::nullopt;
}

bool session_files_exist(const std::string& id) {
    auto paths = verb_session_paths(id);
    return !paths || entry_exists(paths->record) || entry_exists(paths->socket);
}

std::vector<std::string> holder_command_head(const std::string& program, const std::string& id, const std::string& crew,
                                             const std::string& cwd) {
    return {program, "--id", id, "--crew", crew, "--cwd", cwd};
}

std::string fresh_session_id() {
    auto id = unused_session_id(make_session_id, session_files_exist);
    if (!id) print_json_and_exit({{"error", "holder_did_not_answer"}, {"ok", false}}, exit_code::no_answer);
    return *id;
}

std::optional<std::string> own_executable() {
    std::string path(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return std::nullopt;
    path.resize(static_cast<std::size_t>(n));
    return path;
}

Result<void, HolderStartFailure> start_holder(const std::vector<std::string>& argv, const std::string& id) {
    auto paths = verb_session_paths(id);
    if (!paths) return unexpected(HolderStartFailure{"holder_did_not_answer", std::nullopt, std::nullopt});
    std::vector<char*> pointers;
    for (const auto& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
    pointers.push_back(nullptr);
    // The holder's standard error is a pipe while it starts, so that the reason of a holder that could
    // not start its session (its vendor program missing, say) reaches the user instead of the null device.
    int errors[2];
    if (::pipe2(errors, O_CLOEXEC) != 0)
        return unexpected(HolderStartFailure{"spawn_failed", std::strerror(errno), std::nullopt});
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1})
        ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    pid_t child = 0;
    int error = ::posix_spawn(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(errors[1]);
    if (error != 0) {
        ::close(errors[0]);
        return unexpected(HolderStartFailure{"spawn_failed", std::strerror(error), std::nullopt});
    }
    // Read only once the holder has ended, and never waited on: a child of it may still hold the pipe.
    ::fcntl(errors[0], F_SETFL, ::fcntl(errors[0], F_GETFL) | O_NONBLOCK);
    auto outcome = wait_for_start(*paths, child, errors[0]);
    ::close(errors[0]);
    if (outcome) ::poll(nullptr, 0, kSettlePauseMs);
    return outcome;
}

void answer_start_failure(const HolderStartFailure& failure, const std::string& id) {
    nlohmann::json answer = {{"error", failure.error}, {"ok", false}};
    // "spawn_failed" names no session: none was made.
    if (failure.error != "spawn_failed") answer["id"] = id;
    if (failure.detail) answer["detail"] = *failure.detail;
    print_json_and_exit(answer, exit_code::no_answer);
}

void spawn_holder_and_wait(const std::vector<std::string>& argv, const std::string& id) {
    if (auto started = start_holder(argv, id); !started) answer_start_failure(started.error(), id);
}

}  // namespace quon
