#pragma once
// Blocking stream sockets for the session clients and the remote-session server: connecting to a
// unix socket or to a TCP host, whole writes that never raise the broken-pipe signal, single reads,
// and the peer's address. The callers own the descriptors and run these off the main thread.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "VornCore/Result.h"

namespace vorn::StreamSocket {

// A connected unix stream socket, at a path of any length (a long one is reached through its folder,
// never cut: a cut path could name another socket).
Result<int, std::string> connectUnix(const std::string& path);
// A connected TCP socket to the first address of `host` that accepts within `timeoutSeconds`
// (each attempt). Errors: "cannot resolve" for a name without addresses, else "refused".
enum class ConnectError { cannotResolve, refused };
Result<int, ConnectError> connectTcp(const std::string& host, uint16_t port, double timeoutSeconds);

// Writes every byte (retrying short writes and interruptions); false when the connection failed.
bool sendAll(int fd, const void* data, size_t size);
inline bool sendAll(int fd, std::string_view bytes) { return sendAll(fd, bytes.data(), bytes.size()); }
// One read of at most `max` bytes: the count, 0 at the end of the stream, -1 on an error.
ssize_t receive(int fd, void* buffer, size_t max);
// One read that waits at most `timeoutSeconds` for bytes: -2 when none came in time.
ssize_t receive(int fd, void* buffer, size_t max, double timeoutSeconds);
// Ends both directions; a reader blocked on the socket wakes with the end of the stream.
void shutdownBoth(int fd);
// Bounds every later write: one that can put nothing out for `seconds` fails instead of blocking.
void limitSends(int fd, double seconds);
// The peer's numeric address without a scope suffix, empty when it is not an IP peer.
std::string peerAddress(int fd);

}  // namespace vorn::StreamSocket
