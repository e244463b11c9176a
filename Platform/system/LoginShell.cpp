/*
 * Picks the user's shell and runs a command line in it, waiting for the result on the calling
 * thread. Both forms of run() build the same spec and differ in where SHELL comes from: this
 * process's environment, or the map passed in, which also becomes the spec's environment.
 */
#include "Platform/system/LoginShell.h"

#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "Platform/system/Environment.h"

namespace vorn::LoginShell {

namespace {

std::string pathFor(const std::optional<std::string>& shell) {
    // Only an absolute path is accepted; "zsh" or an empty value goes on to the password entry,
    // which must pass the same test.
    if (shell && !shell->empty() && shell->front() == '/') return *shell;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_shell &&
        result->pw_shell[0] == '/')
        return result->pw_shell;
    return "/bin/sh";
}

ProcessSpec specFor(const std::string& shell, const std::string& command, double timeoutSeconds) {
    ProcessSpec spec;
    spec.argv = {shell, "-l", "-c", command};
    spec.timeoutSeconds = timeoutSeconds;
    spec.outputLimit = 1u << 20;
    return spec;
}

}  // namespace

std::string path() { return pathFor(Environment::value("SHELL")); }

ProcessResult run(const std::string& command, double timeoutSeconds) {
    return ChildProcess::runSync(specFor(path(), command, timeoutSeconds));
}

ProcessResult run(const std::string& command, double timeoutSeconds, const std::map<std::string, std::string>& environment) {
    // A map without SHELL leads to the password entry; this process's own SHELL is not consulted.
    auto shell = environment.find("SHELL");
    ProcessSpec spec = specFor(pathFor(shell == environment.end() ? std::nullopt : std::optional<std::string>(shell->second)),
                               command, timeoutSeconds);
    spec.environment = environment;
    return ChildProcess::runSync(spec);
}

}  // namespace vorn::LoginShell
