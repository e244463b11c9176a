/*
 * Lets a test program run a part of itself in a new process: roles are registered by name, start
 * spawns the same executable with a flag and the role's name, and runIfAsked in that process finds
 * the role and runs it.
 */
#include "support/ChildRole.h"

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <map>

extern char** environ;

namespace vorn::test::ChildRole {
namespace {

constexpr const char* kRoleFlag = "--vorn-child-role";

// A static inside the function is built on first use, so add works from static initialisers in
// other sources whatever their order.
std::map<std::string, Body>& roles() {
    static std::map<std::string, Body> all;
    return all;
}

}  // namespace

bool add(const std::string& name, Body body) {
    roles()[name] = std::move(body);
    return true;
}

pid_t start(const std::string& name, const std::vector<std::string>& args) {
    std::string self(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (n <= 0) return -1;
    // readlink writes no terminator and returns the length, so the string is cut to it.
    self.resize(size_t(n));
    std::vector<std::string> words{self, kRoleFlag, name};
    words.insert(words.end(), args.begin(), args.end());
    // These pointers lead into the strings of words, which must not change until the spawn is
    // done.
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    return ::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

std::optional<int> runIfAsked(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) != kRoleFlag) return std::nullopt;
    if (argc < 3) {
        std::fprintf(stderr, "%s needs a role's name\n", kRoleFlag);
        return 64;
    }
    auto role = roles().find(argv[2]);
    if (role == roles().end()) {
        std::fprintf(stderr, "no child role \"%s\" in this test program\n", argv[2]);
        return 64;
    }
    // Flag and role name are dropped: "prog --vorn-child-role name a b" passes {"a", "b"}.
    return role->second(std::vector<std::string>(argv + 3, argv + argc));
}

void dieBySignal(int signal) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::prctl(PR_SET_DUMPABLE, 0);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    ::_exit(128 + signal);  // a signal the process blocks or cannot be ended by
}

}  // namespace vorn::test::ChildRole
