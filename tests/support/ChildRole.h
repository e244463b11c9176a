#pragma once
// A part of a test that has to run as another process: the test program started anew in a named
// role instead of running its tests. A fork of the test program would inherit whatever the tests
// before it left in the process (libpulse, for one, refuses to work in a fork of a process that has
// used it), so what such a child does would depend on which tests ran earlier in the same process;
// a program started anew begins clean.
//
//   const bool registered = test::ChildRole::add("name", [](const std::vector<std::string>& args) { ...; return 0; });
//   pid_t child = test::ChildRole::start("name", {"an argument"});   // then waitpid(child, ...)
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorn::test::ChildRole {

// What a role does with its arguments; its result is the child's exit code.
using Body = std::function<int(const std::vector<std::string>& args)>;

// Registers a role under `name` (from a static's initialiser); true, for that static to hold.
bool add(const std::string& name, Body body);

// Starts this test program anew in the role, with the arguments and the environment as it is now;
// the child's pid, or -1 when it could not be started.
pid_t start(const std::string& name, const std::vector<std::string>& args);

// For the test program's main, before any test runs: the exit code of the role its command line
// asks for; nothing when the command line asks for none.
std::optional<int> runIfAsked(int argc, char** argv);

// Ends the role by `signal` as a crash would, without a core dump. The size limit alone stops only a
// dump written to a file: where the system pipes cores to a handler (systemd-coredump, apport) the
// kernel dumps regardless of it, which holds the dying process for as long as the handler reads
// (seconds of a busy machine for a test program's core) and leaves a crash report behind. A process
// that is not dumpable is never dumped.
[[noreturn]] void dieBySignal(int signal);

}  // namespace vorn::test::ChildRole
