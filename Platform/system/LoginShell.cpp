#include "Platform/system/LoginShell.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "Platform/system/Environment.h"

namespace vorn::LoginShell {

std::string path() {
    if (auto shell = Environment::value("SHELL"); shell && !shell->empty() && shell->front() == '/') return *shell;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_shell &&
        result->pw_shell[0] == '/')
        return result->pw_shell;
    return "/bin/sh";
}

ProcessResult run(const std::string& command, double timeoutSeconds) {
    ProcessSpec spec;
    spec.argv = {path(), "-l", "-c", command};
    spec.timeoutSeconds = timeoutSeconds;
    spec.outputLimit = 1u << 20;
    return ChildProcess::runSync(spec);
}

}  // namespace vorn::LoginShell
