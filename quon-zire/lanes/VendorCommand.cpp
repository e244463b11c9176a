/*
 * Decides which program a lane runs for its vendor and builds the argument list for it. An
 * environment override wins; otherwise the login shell is asked, first plain and then interactive,
 * and only the interactive answer is returned as a path. That path, or the bare kind word, becomes
 * the first word of the command line. For claude a configuration path is chosen and its empty file
 * created separately, both steps obeying the same environment variable.
 */
#include "quon-zire/lanes/VendorCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "quon-zera/Utf8.h"

namespace quon {
namespace {

std::optional<std::string> usable_env(const char* name) {
    const char* value = std::getenv(name);
    // Unset, empty and badly encoded values are treated alike, so callers fall back to their
    // default and never see an empty override.
    if (value == nullptr || *value == '\0' || !is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

std::string trimmed(std::string text) {
    const char* blanks = " \t\r\n\f\v";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

const char* bin_variable(AgentKind kind) {
    switch (kind) {
    case AgentKind::claude: return "QUON_CLAUDE_BIN";
    case AgentKind::codex: return "QUON_CODEX_BIN";
    case AgentKind::grok: return "QUON_GROK_BIN";
    case AgentKind::drane: return "QUON_DRANE_BIN";
    }
    // Reached only by a value the switch does not list; callers always get a usable name.
    return "QUON_CLAUDE_BIN";
}

}  // namespace

std::vector<std::string> build_vendor_argv(const VendorCommandInput& in) {
    std::vector<std::string> argv = {in.program};
    auto add = [&](std::initializer_list<std::string> words) { argv.insert(argv.end(), words); };
    // The extra arguments follow the fixed options. For grok and drane they must also precede the
    // prompt: after drane's "--" they would no longer be read as options.
    auto extras = [&] { argv.insert(argv.end(), in.vendor_args.begin(), in.vendor_args.end()); };
    std::string prompt = in.prompt.value_or("");
    switch (in.kind) {
    case AgentKind::claude:
        add({"-p", "--verbose", "--output-format", "stream-json", "--input-format", "stream-json",
             "--include-partial-messages", "--permission-prompt-tool", "stdio", "--replay-user-messages"});
        // Joined by "=" into one word, so the path cannot be taken for an option of its own.
        if (in.mcp_config) add({"--strict-mcp-config", "--mcp-config=" + *in.mcp_config});
        if (in.resume_id) add({"--resume", *in.resume_id});
        extras();
        break;
    case AgentKind::codex:
        // Neither the resume id nor the prompt goes on this command line.
        add({"app-server"});
        extras();
        break;
    case AgentKind::grok:
        add({"--output-format", "streaming-json"});
        if (in.resume_id) add({"--resume", *in.resume_id});
        extras();
        add({"-p", prompt.starts_with("-") ? " " + prompt : prompt});
        break;
    case AgentKind::drane:
        add({"run", "--output", "jsonl", "--permission-prompt", "stdin"});
        // A known session is named exactly. Without one, "-c" is used from the second turn on, and
        // the first turn gets neither option.
        if (in.drane_session_id) add({"--resume", *in.drane_session_id});
        else if (in.turns_started != 0) add({"-c"});
        extras();
        add({"--", prompt});
        break;
    }
    return argv;
}

std::optional<std::string> vendor_bin_override(AgentKind kind) { return usable_env(bin_variable(kind)); }

std::string vendor_program(AgentKind kind, const std::optional<std::string>& vendor_path) {
    if (auto bin = vendor_bin_override(kind)) return *bin;
    if (vendor_path) return *vendor_path;
    return std::string(agent_kind_word(kind));
}

// Runs the shell in a child, collects its standard output through a pipe until end of file, then
// reaps it. The exit status is ignored: only the printed lines decide.
std::optional<std::string> locate_vendor_binary(const std::string& shell, const std::string& kind_word,
                                                bool interactive) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    std::vector<std::string> words = {shell, "-l"};
    if (interactive) words.push_back("-i");
    // "sh" fills $0 and the kind word arrives as $1, so the word is data and is never parsed as
    // shell code.
    words.insert(words.end(), {"-c", "command -v \"$1\"", "sh", kind_word});
    std::vector<char*> argv;
    // These pointers lead into the strings of words, which must not change from here on. The array
    // is built before the fork so that the child need not allocate.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(out[1], 1);
        ::dup2(null, 2);
        ::setpgid(0, 0);  // an interactive shell must not take the holder's terminal signals
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // The parent has closed its own write end by now; while it stayed open, the read loop would
    // never see end of file.
    std::string text;
    if (pid > 0) {
        char buffer[4096];
        for (;;) {
            ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(out[0]);
    std::size_t start = 0;
    // Startup files may print before the answer, and command -v prints no path for an alias or
    // function, so lines without a leading "/" are passed over. From "Welcome\n/usr/bin/codex\n"
    // the second line is returned.
    while (start < text.size()) {
        auto end = text.find('\n', start);
        std::string line = trimmed(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (line.starts_with("/")) return line;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return std::nullopt;
}

Result<std::optional<std::string>, std::string> look_up_vendor_path(const std::string& shell, AgentKind kind) {
    if (vendor_bin_override(kind)) return std::nullopt;
    std::string word(agent_kind_word(kind));
    if (locate_vendor_binary(shell, word, false)) return std::nullopt;
    // An interactive shell may read startup files that the plain one skips, and so have a
    // different PATH. The vendor is started without -i, which is why the full path has to be kept
    // here.
    auto found = locate_vendor_binary(shell, word, true);
    struct stat st{};
    if (found && ::stat(found->c_str(), &st) == 0 && S_ISREG(st.st_mode)) return found;
    // The login shell would run the bare word with the same PATH and fail with 127: say so now, while
    // the start can still be refused.
    return unexpected(word + ": command not found by the login shell " + shell + "; set " + bin_variable(kind) +
                      " to its path");
}

Result<void, std::string> check_vendor_program(const std::string& program) {
    if (program.find('/') == std::string::npos) return {};
    struct stat st{};
    if (::stat(program.c_str(), &st) != 0) return unexpected(std::string(std::strerror(errno)));
    // A directory can carry execute permission too, so the file type is tested as well; both
    // failures are reported as permission denied.
    if (!S_ISREG(st.st_mode) || ::access(program.c_str(), X_OK) != 0)
        return unexpected(std::string(std::strerror(EACCES)));
    return {};
}

std::optional<std::string> claude_mcp_config(const std::string& agent_log_path) {
    if (auto value = usable_env("QUON_CLAUDE_MCP_CONFIG")) {
        // With no path returned, the command line gets neither MCP option and claude uses its own
        // configuration.
        if (*value == "inherit") return std::nullopt;
        return value;
    }
    auto slash = agent_log_path.rfind('/');
    if (slash == std::string::npos) return std::string("/tmp/quon-empty-mcp.json");
    // The slash is kept by the + 1: "/s/1/agent.log" gives "/s/1/quon-empty-mcp.json".
    return agent_log_path.substr(0, slash + 1) + "quon-empty-mcp.json";
}

Result<void, std::string> ensure_empty_mcp_file(const std::string& path) {
    // This covers "inherit" as well as a named file: in both cases the empty file is not used.
    if (usable_env("QUON_CLAUDE_MCP_CONFIG")) return {};
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0) return {};
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    static constexpr std::string_view kEmpty = "{\"mcpServers\":{}}\n";
    bool ok = fd >= 0 && ::write(fd, kEmpty.data(), kEmpty.size()) == static_cast<ssize_t>(kEmpty.size());
    // Saved before the close, which may overwrite errno.
    int code = errno;
    if (fd >= 0) ::close(fd);
    if (!ok) return unexpected("cannot write " + path + ": " + std::strerror(code));
    return {};
}

}  // namespace quon
