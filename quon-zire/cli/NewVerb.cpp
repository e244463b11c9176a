/*
 * Starts an agent session: checks the flags, builds the holder's command line around this
 * program's own path, spawns the holder and prints the session's record. The flags and the
 * directory are checked before the spawn, so a call refused for them starts no process.
 */
#include "quon-zire/cli/NewVerb.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "quon-zera/Utf8.h"
#include "quon-zire/common/AgentKind.h"
#include "quon-zire/common/ArgumentList.h"
#include "quon-zire/cli/HolderSpawn.h"
#include "quon-zire/cli/VerbOutcome.h"
#include "quon-zire/cli/VerbSession.h"

namespace quon {
namespace {

constexpr const char* kNewUsage =
    "usage: quon-hold new --agent <claude|codex|grok|drane> [--crew NAME] [--cwd DIR] [--allow-cli-answers] "
    "[-- <vendor args>]";

// The buffer starts out as zero bytes, so the first one left marks the end of the path. A path
// that does not fit into 4096 bytes with its terminator, or a directory that has been removed,
// makes getcwd fail and gives "/".
std::string current_directory() {
    std::string path(4096, '\0');
    if (::getcwd(path.data(), path.size()) == nullptr) return "/";
    path.resize(path.find('\0'));
    return path;
}

}  // namespace

// An empty path and a failed stat both give false, so a directory that cannot be reached counts as
// missing.
bool names_directory(const std::string& path) {
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void verb_new(const std::vector<std::string>& args) {
    auto program = own_executable();
    if (!program) finish(failure("cannot find my own executable", exit_code::usage));
    auto rest = args;
    auto kind = take_flag_value(rest, "--agent");
    if (!kind) finish(failure(kNewUsage, exit_code::usage));
    if (!agent_kind_from_word(*kind))
        finish(failure("--agent " + utf8_lossy(*kind) + ": expected claude, codex, grok or drane", exit_code::usage));
    auto crew = take_flag_value(rest, "--crew").value_or("AGENT");
    auto cwd = take_flag_value(rest, "--cwd").value_or(current_directory());
    if (!names_directory(cwd))
        print_json_and_exit({{"cwd", utf8_lossy(cwd)}, {"error", "cwd_missing"}, {"ok", false}}, exit_code::usage);
    bool cli_answers = take_switch(rest, "--allow-cli-answers");
    auto id = fresh_session_id();
    auto argv = holder_command_head(*program, id, crew, cwd);
    argv.insert(argv.end(), {"--agent", *kind});
    if (cli_answers) argv.emplace_back("--allow-cli-answers");
    // A "--" with nothing after it adds nothing. With "-- -m x" the holder's command line ends in
    // "--", "-m", "x", each word passed on as it stands.
    if (auto dashes = std::find(rest.begin(), rest.end(), "--"); dashes != rest.end() && dashes + 1 != rest.end()) {
        argv.emplace_back("--");
        argv.insert(argv.end(), dashes + 1, rest.end());
    }
    spawn_holder_and_wait(argv, id);
    auto record = require_record(id);
    print_json_and_exit({{"cli_answers", cli_answers}, {"id", id}, {"ok", true}, {"record", record}, {"source", *kind}},
                        exit_code::ok);
}

}  // namespace quon
