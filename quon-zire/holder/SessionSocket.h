#pragma once
// The listening socket of a session.
#include <string>

#include "quon-zera/Result.h"
#include "quon-zire/holder/HolderOptions.h"
#include "quon-zire/common/SessionPaths.h"

namespace quon {

// The longest socket path a unix socket address holds here.
inline constexpr std::size_t kMaxSocketPath = 103;

// True when something accepts connections on the unix socket at `path` right now.
bool socket_is_live(const std::string& path);

// Sets up the session's listening socket: refuses when a live holder already serves <id>.sock, removes
// stale files, binds <id>.sock.tmp, listens, sets mode 0600 and renames it to <id>.sock, so that a
// client never finds a socket that does not listen yet. Returns the listening descriptor (close on
// exec), or the fatal start-up error.
Result<int, HolderFatal> listen_session_socket(const SessionPaths& paths);

}  // namespace quon
