/*
 * Thin wrappers over getpid, kill and signal; kill with signal 0 delivers nothing and only checks
 * existence and permission.
 */
#include "Platform/system/Processes.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace vorn::Processes {

pid_t currentID() { return ::getpid(); }

bool exists(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

bool sendSignal(pid_t pid, int signal) { return ::kill(pid, signal) == 0; }

void ignoreBrokenPipes() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace vorn::Processes
