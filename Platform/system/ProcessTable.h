#pragma once
// Facts about one process from the kernel's process table (/proc): its parent, its controlling
// terminal, its executable and when it started. The start time tells a process from a later one that
// got the same id.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/agents/ProcessTree.h"

namespace vorn::ProcessTable {

struct Facts {
    pid_t parent = 1;
    std::optional<std::string> controllingTTY;  // "/dev/pts/N" or "/dev/ttyN"
    uint64_t startTime = 0;                     // clock ticks after boot
    bool zombie = false;                        // ended, not yet reaped by its parent
};

// Every process of the table, read once: its parent and its resident memory. Processes that end
// while the table is read are left out.
std::vector<ProcessTree::Node> snapshot();

// One row of the whole table: who started the process and when (clock ticks after boot).
struct Record {
    int64_t pid = 0;
    int64_t parent = 0;
    uint64_t startTime = 0;
    bool operator==(const Record&) const = default;
};
// Every process of the table; none when the table itself cannot be listed.
std::optional<std::vector<Record>> records();
// The process's argument vector joined with single spaces (its bytes as they are); none when it
// cannot be read. A process whose arguments are empty (a kernel thread, a zombie) gives "".
std::optional<std::string> arguments(pid_t pid);
// One variable of the environment the process started with; none when it is unset or the
// environment cannot be read (another user's process).
std::optional<std::string> environmentVariable(pid_t pid, const std::string& name);
// When the machine booted (the kernel's "btime"); none when it cannot be read.
std::optional<std::chrono::system_clock::time_point> bootTime();

// Nothing when the process does not exist (or cannot be read).
std::optional<Facts> facts(pid_t pid);
// The executable's path, empty when it cannot be read.
std::string executablePath(pid_t pid);
// The device path of a `tty_nr` value of /proc/<pid>/stat; nothing for 0 or an unknown device.
std::optional<std::string> ttyPath(uint32_t ttyNr);

}  // namespace vorn::ProcessTable
