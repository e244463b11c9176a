#include "quon-zire/holder/HolderMode.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <nlohmann/json.hpp>

#include "quon-zera/Utf8.h"
#include "quon-zire/lanes/AgentLaneFactory.h"
#include "quon-zire/common/BootId.h"
#include "quon-zire/common/Die.h"
#include "quon-zire/holder/FirstViewerWait.h"
#include "quon-zire/holder/Holder.h"
#include "quon-zire/holder/HolderOptions.h"
#include "quon-zire/common/HolderVersion.h"
#include "quon-zire/holder/LoginShell.h"
#include "quon-zire/holder/PtyChild.h"
#include "quon-zire/holder/SessionRecord.h"
#include "quon-zire/holder/SessionSocket.h"
#include "quon-zire/holder/SignalsLog.h"
#include "quon-zire/holder/ViewerSlots.h"
#include "quon-zire/common/SessionsDir.h"

namespace quon {
namespace {

// Removes the agent tools' own session variables, so that a vendor tool started by this holder does
// not take itself for a nested session.
void remove_agent_variables() {
    std::vector<std::string> names;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        std::string name(text.substr(0, text.find('=')));
        if (name == "CLAUDECODE" || name == "CLAUDE_PID" || name == "CLAUDE_EFFORT" || name.rfind("CLAUDE_CODE_", 0) == 0)
            names.push_back(name);
    }
    for (const auto& name : names) ::unsetenv(name.c_str());
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& word : words) {
        if (!text.empty()) text.push_back(' ');
        text += word;
    }
    return text;
}

// A holder started by a shell leads its process group, and a group leader cannot start a session of
// its own: it would stay in the shell's foreground, where Ctrl-C and Ctrl-Z reach it. Such a holder
// forks once; the parent waits until the child has its socket in place (or has failed) and exits as
// the child did. The returned descriptor is the child's end of that hand-over, -1 when no fork was needed.
int leave_process_group_lead() {
    if (::getpid() != ::getpgrp()) return -1;
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return -1;
    pid_t child = ::fork();
    if (child < 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return -1;
    }
    if (child == 0) {
        ::close(ready[0]);
        return ready[1];
    }
    ::close(ready[1]);
    char byte = 0;
    ssize_t n;
    while ((n = ::read(ready[0], &byte, 1)) < 0 && errno == EINTR) {
    }
    if (n == 1) std::_Exit(0);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

std::string default_cwd() {
    if (const char* home = std::getenv("HOME"); home && *home && is_valid_utf8(home)) return home;
    return "/";
}

}  // namespace

void run_holder_mode(std::vector<std::string> args) {
    auto parsed = parse_holder_options(std::move(args));
    if (!parsed) die(parsed.error().message, parsed.error().code);
    HolderOptions options = std::move(*parsed);

    // 1. and 2. The sessions directory and the session's paths.
    std::string dir = sessions_dir();
    if (auto ready = prepare_sessions_dir(dir); !ready) die("unsafe sessions directory: " + ready.error(), 1);
    auto paths = session_paths(dir, options.id);
    if (!paths) die(paths.error(), 2);
    // Own process session, signals, environment.
    int ready_fd = leave_process_group_lead();
    ::setsid();
    ::signal(SIGHUP, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
    watch_ending_signals();
    remove_agent_variables();
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("COLORTERM", "truecolor", 1);
    ::setenv("TERM_PROGRAM", "quon", 1);
    ::setenv("TERM_PROGRAM_VERSION", std::string(kHolderVersion).c_str(), 1);
    ::setenv("VORN_SESSION", options.id.c_str(), 1);
    // 7. Working directory.
    std::string cwd = options.cwd.value_or(default_cwd());
    if (::chdir(cwd.c_str()) != 0) die("cannot chdir to " + cwd, 1);
    // 8. The terminal's exec list.
    std::vector<std::string> command = options.remainder;
    std::string shell = choose_login_shell();
    if (!options.agent && command.empty()) command = {shell, "-l"};
    std::vector<std::string> exec_args = terminal_exec_args(shell, command);
    // 9. The socket.
    auto listener = listen_session_socket(*paths);
    if (!listener) die(listener.error().message, listener.error().code);
    remove_stale_record_temporaries(*paths, dir);
    remove_ended_session_logs(dir);
    if (ready_fd >= 0) {
        char byte = 1;
        while (::write(ready_fd, &byte, 1) < 0 && errno == EINTR) {
        }
        ::close(ready_fd);
    }

    HolderState state;
    state.id = options.id;
    state.crew = options.crew;
    state.cwd = cwd;
    state.paths = *paths;
    state.listener = *listener;
    state.allow_cli_answers = options.allow_cli_answers;
    state.recovered_from = options.recovered_from;
    std::optional<Viewer> first;
    std::vector<HolderFrame> early;
    std::string start_command;
    std::int64_t start_pid = 0;
    if (options.agent) {
        // 10. The agent lane.
        state.vendor_args = options.remainder;
        auto lane = make_agent_lane({*options.agent, cwd, options.remainder, paths->agent_log});
        if (!lane) die("agent lane: " + lane.error(), 1);
        if (options.resume) {
            if (auto applied = (*lane)->apply_resume_id(*options.resume); !applied) {
                ::unlink(paths->socket.c_str());
                die("vendor_no_resume: " + applied.error(), 6);
            }
        }
        if (auto started = (*lane)->start_at_holder_start(); !started) die("agent lane: " + started.error(), 1);
        state.lane = std::move(*lane);
        start_pid = state.lane->summary().pid;
        start_command = "agent " + state.lane->kind_word() + " " + joined(state.vendor_args);
    } else {
        // 11. The first-viewer wait, then the program on its pseudo-terminal.
        FirstViewerResult waited = wait_for_first_viewer(*listener);
        state.cols = waited.cols;
        state.rows = waited.rows;
        first = std::move(waited.viewer);
        early = std::move(waited.after_size);
        auto child = spawn_pty_child(exec_args, static_cast<int>(state.cols), static_cast<int>(state.rows));
        if (!child) die("forkpty failed (" + child.error() + ")", 1);
        state.child = child->pid;
        state.terminal = child->master;
        state.terminal_open = true;
        ::fcntl(state.terminal, F_SETFD, FD_CLOEXEC);
        ::fcntl(state.terminal, F_SETFL, ::fcntl(state.terminal, F_GETFL) | O_NONBLOCK);
        state.command = command;
        start_pid = child->pid;
        start_command = joined(command);
    }
    // 12. The rest of the state.
    state.created_at = now_secs();
    state.boot_id = current_boot_id();

    Holder holder(std::move(state));
    HolderState& held = holder.state();
    // 13. The connection of the wait becomes viewer 1.
    std::optional<std::string> first_label;
    bool first_owns = false;
    if (first) {
        first->number = held.next_viewer++;
        Viewer& viewer = held.viewers.emplace_back(std::move(*first));
        // Its time to speak or read counts from here, where the loop begins to serve it.
        viewer.connected_at = std::chrono::steady_clock::now();
        first_label = describe_viewer(viewer);
        first_owns = viewer.role != ViewerRole::viewer;
        if (first_owns) held.resize_owner = viewer.number;
        if (!holder.send_bytes(viewer, encode_json_frame(status_snapshot(held)))) holder.drop_viewer(1, "record failed");
        mark_peer_baseline(viewer);
    }
    // 14. to 16.
    holder.write_record();
    holder.log("start crew=" + held.crew + " pid=" + std::to_string(start_pid) + " size=" + std::to_string(held.cols) +
               "x" + std::to_string(held.rows) + " cmd=" + start_command + " holder=" + std::string(kProgramName) +
               " " + std::string(kHolderVersion));
    if (first_label) {
        std::string label = holder.find_viewer(1) ? describe_viewer(*holder.find_viewer(1)) : "viewer 1";
        if (first_owns) holder.log(label + " attached before the fork; 1 now, owns resize");
        else
            holder.log(label +
                       " attached before the fork; 1 now; viewer 1 is read-only (the program starts at the default size)");
    }
    if (!early.empty()) holder.handle_early_frames(1, early);
    // 17.
    holder.run();
}

}  // namespace quon
