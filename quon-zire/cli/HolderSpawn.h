#pragma once
// Starting a detached holder for `new` and `recover`: its identifier, its program and the wait for it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// Starts `argv` (program first) detached, with its standard input and output on the null device and
// its standard error on a pipe read only if it fails, and waits up to 3 s for the socket of session
// `id` and up to 5 s more for its record. Returns when the socket is in place; otherwise ends the
// process with "holder_did_not_answer" or "spawn_failed" (exit 4), the latter with the holder's own
// reason when it ended before writing its record.
void spawn_holder_and_wait(const std::vector<std::string>& argv, const std::string& id);

}  // namespace quon
