#pragma once
// Starting real holders for the end-to-end tests: each test has its own short sessions directory.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "e2e/HolderClient.h"
#include "support/PrivateRun.h"
#include "support/TestSupport.h"

extern char** environ;

namespace vorn::test {

// True when `pid` has ended but was not reaped yet (its parent is gone or busy).
inline bool process_is_zombie(pid_t pid) {
    const std::string text = readProcessFile(pid, "stat");
    auto name_end = text.rfind(')');
    return name_end != std::string::npos && name_end + 2 < text.size() && text[name_end + 2] == 'Z';
}

inline std::string holder_program() { return std::string(VORN_BIN_DIR) + "/quon-hold"; }

// One holder process. Its environment is the test's, so set VORN_SESSIONS_DIR (and SHELL) first.
class HolderProcess {
public:
    // `stderr_path`: where the holder's standard error goes (empty: the test's own).
    HolderProcess(std::string dir, std::string id, const std::vector<std::string>& args,
                  const std::string& stderr_path = "")
        : dir_(std::move(dir)), id_(std::move(id)) {
        std::string program = holder_program();
        std::vector<std::string> all = {program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& arg : all) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        if (!stderr_path.empty())
            ::posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        ::posix_spawn_file_actions_destroy(&actions);
    }
    HolderProcess(const HolderProcess&) = delete;
    HolderProcess& operator=(const HolderProcess&) = delete;
    ~HolderProcess() {
        if (!exit_code_ && pid_ > 0) {
            auto record = read_json_file(path("json"));
            if (record.is_object() && record.value("pid", 0) > 1) ::kill(record.value("pid", 0), SIGKILL);
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    pid_t pid() const { return pid_; }
    const std::string& id() const { return id_; }
    // The session file with this extension: "sock", "json", "signals.log".
    std::string path(const std::string& extension) const { return dir_ + "/" + id_ + "." + extension; }
    std::string log() const { return read_text_file(path("signals.log")); }
    nlohmann::json record() const { return read_json_file(path("json")); }

    // The holder's exit code once it has ended within `seconds`.
    std::optional<int> wait_exit(double seconds = 10) {
        if (exit_code_) return exit_code_;
        eventually(
            [&] {
                int status = 0;
                if (::waitpid(pid_, &status, WNOHANG) == pid_)
                    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return exit_code_.has_value();
            },
            seconds, [] { ::poll(nullptr, 0, 10); });
        return exit_code_;
    }

private:
    std::string dir_, id_;
    pid_t pid_ = -1;
    std::optional<int> exit_code_;
};

// A terminal holder whose first-viewer wait is ended at once by a first viewer that says hello as
// owner and sizes the terminal to 120 by 36.
struct Session {
    Session(const std::string& dir, const std::string& id, const std::vector<std::string>& command,
            const nlohmann::json& hello = {{"op", "hello"}, {"role", "owner"}}, int cols = 120, int rows = 36)
        : holder(dir, id, with_command(id, command)) {
        if (auto client = HolderClient::connect(holder.path("sock"))) {
            first = std::move(*client);
            first.send_json(hello);
            first.send_json({{"op", "resize"}, {"cols", cols}, {"rows", rows}});
        }
    }
    static std::vector<std::string> with_command(const std::string& id, const std::vector<std::string>& command) {
        std::vector<std::string> args = {"--id", id, "--crew", "T", "--"};
        args.insert(args.end(), command.begin(), command.end());
        return args;
    }
    // Waits for the record to satisfy `check`.
    bool record_shows(const std::function<bool(const nlohmann::json&)>& check, double seconds = 10) {
        return eventually([&] { auto r = holder.record(); return r.is_object() && check(r); }, seconds,
                          [] { ::poll(nullptr, 0, 20); });
    }
    bool log_has(const std::string& text, double seconds = 10) {
        return eventually([&] { return holder.log().find(text) != std::string::npos; }, seconds,
                          [] { ::poll(nullptr, 0, 20); });
    }

    HolderProcess holder;
    HolderClient first;
};

}  // namespace vorn::test
