#pragma once
// The client end of a session socket, as the verbs use it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quon {

// A connected unix stream socket to `path` (close on exec), or none when the path does not fit the
// socket address, no socket can be made or nothing accepts the connection.
std::optional<int> connect_session_socket(const std::string& path);

// Sends all of `bytes`, repeating partial writes. A peer that has gone gives false, never SIGPIPE.
bool send_whole(int fd, std::span<const std::uint8_t> bytes);

}  // namespace quon
