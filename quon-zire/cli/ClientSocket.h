#pragma once
// The client end of a session socket, as the verbs use it.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quon {

// How long a verb waits for a holder to take its connection, and then for each write to go out: a
// holder that does not serve its socket (stopped, or out of descriptors with its backlog full) counts
// as one that does not answer, never as a reason to hang.
inline constexpr std::chrono::milliseconds kConnectTimeout{3000};

// A connected unix stream socket to `path` (close on exec), or none when the path does not fit the
// socket address, no socket can be made or nothing takes the connection within `timeout`. Writes on
// the socket give up after `timeout` too.
std::optional<int> connect_session_socket(const std::string& path,
                                          std::chrono::milliseconds timeout = kConnectTimeout);

// Whether something takes connections on the socket at `path` within `timeout`: a holder still
// serving its session, whatever its record says. The connection is closed at once, before any hello.
bool socket_answers(const std::string& path, std::chrono::milliseconds timeout = std::chrono::milliseconds(500));

// Sends all of `bytes`, repeating partial writes. A peer that has gone, or that takes nothing for the
// socket's write time-out, gives false, never SIGPIPE.
bool send_whole(int fd, std::span<const std::uint8_t> bytes);

}  // namespace quon
