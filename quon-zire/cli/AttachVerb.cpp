/*
 * Carries out the attach command from its arguments to the exit of the process. The arguments, the
 * terminal, the session and its lane are checked and the socket is connected before the terminal's
 * modes change, so a refusal leaves them untouched. The client then greets the holder, enters raw
 * mode, hands over to attach_loop, and restores the terminal before it reports how the loop ended.
 * The code after each die relies on die not returning.
 */
#include "quon-zire/cli/AttachVerb.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "quon-zera/HolderFrame.h"
#include "quon-zire/common/Die.h"
#include "quon-zire/cli/AttachLoop.h"
#include "quon-zire/cli/ClientSocket.h"
#include "quon-zire/cli/RecordFields.h"
#include "quon-zire/cli/RecordScan.h"
#include "quon-zire/cli/TerminalModes.h"
#include "quon-zire/cli/VerbOutcome.h"
#include "quon-zire/cli/VerbSession.h"

namespace quon {
namespace {

// True for a file of any type; it does not tell whether a holder listens on the socket.
bool path_exists(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

void watch_window_changes() {
    struct sigaction action{};
    action.sa_handler = on_window_change;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: the wait ends at once and the new size goes out
    ::sigaction(SIGWINCH, &action, nullptr);
}

}  // namespace

AttachArguments parse_attach_arguments(const std::vector<std::string>& args) {
    AttachArguments parsed;
    for (const auto& arg : args) {
        // The flag may stand before or after the id. The first argument that does not start with
        // "--" becomes the id; later ones and unknown "--" options are ignored.
        if (arg == "--read-only") parsed.read_only = true;
        else if (!parsed.id && (arg.size() < 2 || !arg.starts_with("--"))) parsed.id = arg;
    }
    return parsed;
}

void verb_attach(const std::vector<std::string>& args) {
    auto parsed = parse_attach_arguments(args);
    if (!parsed.id) die("usage: quon-hold attach <id> [--read-only]", exit_code::usage);
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
        die("attach needs a terminal on stdin and stdout", exit_code::usage);
    const std::string& id = *parsed.id;
    auto paths = verb_session_paths(id);
    if (!paths) die(not_a_session_message(id), exit_code::no_such_session);

    nlohmann::json record;
    // A record that is absent or does not parse leaves `record` null. That alone is no reason to
    // stop: with a socket path present, the attach still goes ahead.
    if (auto text = read_record_file(paths->record)) record = parse_record(*text).value_or(nullptr);
    if (record.is_null() && !path_exists(paths->socket)) die("no session " + id, exit_code::no_such_session);
    if (field_text(record, "lane") == "agent")
        die(id + " is an agent-lane session (no terminal): use `quon-hold events " + id + "` / `say`",
            exit_code::refused);

    auto socket_fd = connect_session_socket(paths->socket);
    if (!socket_fd) die("holder for " + id + " did not answer", exit_code::no_answer);
    send_hello(*socket_fd, parsed.read_only);
    // The loop sends a size only after a window change, so the first one has to go out here.
    if (!parsed.read_only) {
        send_window_size(*socket_fd, STDIN_FILENO);
        send_focus(*socket_fd);
    }

    enter_raw_mode(STDIN_FILENO);
    // The replay sets the scroll region the session's program uses, if any; a region left on this
    // terminal by an earlier program would otherwise cut the replay short.
    write_all(STDOUT_FILENO, "\x1b" "7\x1b[r\x1b" "8");
    watch_window_changes();
    AttachEnd end = attach_loop(*socket_fd, parsed.read_only);

    // The modes go back before the closing message, so that it prints on an ordinary terminal.
    restore_terminal_modes();
    ::close(*socket_fd);
    restore_terminal();
    write_all(STDERR_FILENO, "\r\n[" + end.message + " " + id + "]\n");
    // std::exit does not destroy local variables, which is why the socket and the terminal are
    // dealt with by hand above.
    std::exit(end.code);
}

}  // namespace quon
