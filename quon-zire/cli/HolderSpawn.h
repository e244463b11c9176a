#pragma once
// Starting a detached holder for `new` and `recover`: its identifier, its program and the wait for it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "quon-zera/Result.h"

namespace quon {

// The identifier made from a clock reading (nanoseconds since the epoch) and a process number:
// (nanoseconds mod 2^32) xor (pid << 20, kept to 32 bits), as 8 lowercase hexadecimal digits.
std::string session_id_from(std::uint64_t epoch_nanoseconds, std::uint32_t pid);

// A new identifier from the system clock and this process's number.
std::string make_session_id();

// Draws identifiers from `make` until one has neither record nor socket (`taken` says), so that a
// new session never takes over the files of another. Gives none after `attempts` taken ones.
std::optional<std::string> unused_session_id(const std::function<std::string()>& make,
                                             const std::function<bool(const std::string&)>& taken,
                                             int attempts = 64);

// True when session `id` has a record or a socket file in the sessions directory.
bool session_files_exist(const std::string& id);

// The path of this program's executable; none when it cannot be found.
std::optional<std::string> own_executable();

// The start of a holder command line: the program, then "--id", "--crew" and "--cwd" with their values.
std::vector<std::string> holder_command_head(const std::string& program, const std::string& id, const std::string& crew,
                                             const std::string& cwd);

// A fresh identifier no session uses yet; ends the process with "holder_did_not_answer" (exit 4) in the
// unlikely case that none is found.
std::string fresh_session_id();

// How the start of a holder failed.
struct HolderStartFailure {
    std::string error;                  // "spawn_failed" or "holder_did_not_answer"
    std::optional<std::string> detail;  // the system's error text, or the reason the holder gave
    std::optional<int> holder_exit;     // the holder's exit code when it ended during its start-up
};

// Starts `argv` (program first) detached, with its standard input and output on the null device and
// its standard error on a pipe read only if it fails, and waits up to 3 s for the socket of session
// `id` and up to 5 s more for its record. Succeeds when the socket is in place and the record written
// (or late); fails when the holder cannot be started, makes no socket in time, or ends before its
// record is written (then with its exit code and reason; a socket it leaves is removed).
Result<void, HolderStartFailure> start_holder(const std::vector<std::string>& argv, const std::string& id);

// Ends the process with the answer for a failed start of session `id`: the failure's error word, with
// `id` unless no holder ran and with `detail` when known, exit 4.
[[noreturn]] void answer_start_failure(const HolderStartFailure& failure, const std::string& id);

// start_holder, ending the process with answer_start_failure when it fails.
void spawn_holder_and_wait(const std::vector<std::string>& argv, const std::string& id);

}  // namespace quon
