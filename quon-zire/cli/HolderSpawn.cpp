#include "quon-zire/cli/HolderSpawn.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

#include "quon-zire/cli/VerbOutcome.h"
#include "quon-zire/cli/VerbSession.h"

extern char** environ;

namespace quon {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSocketWait = std::chrono::seconds(3);
constexpr auto kRecordWait = std::chrono::seconds(5);
constexpr int kCheckPauseMs = 25;
constexpr int kSettlePauseMs = 150;

bool path_exists(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

// Checks for `path` every 25 ms until `limit` has passed; true once it exists.
bool wait_for_path(const std::string& path, Clock::duration limit) {
    auto deadline = Clock::now() + limit;
    while (!path_exists(path)) {
        if (Clock::now() >= deadline) return false;
        ::poll(nullptr, 0, kCheckPauseMs);
    }
    return true;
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
    return !paths || path_exists(paths->record) || path_exists(paths->socket);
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

void spawn_holder_and_wait(const std::vector<std::string>& argv, const std::string& id) {
    std::vector<char*> pointers;
    for (const auto& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2})
        ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    pid_t child = 0;
    int error = ::posix_spawn(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        print_json_and_exit({{"detail", std::strerror(error)}, {"error", "spawn_failed"}, {"ok", false}},
                            exit_code::no_answer);
    auto paths = verb_session_paths(id);
    if (!paths || !wait_for_path(paths->socket, kSocketWait))
        print_json_and_exit({{"error", "holder_did_not_answer"}, {"id", id}, {"ok", false}}, exit_code::no_answer);
    wait_for_path(paths->record, kRecordWait);
    ::poll(nullptr, 0, kSettlePauseMs);
}

}  // namespace quon
