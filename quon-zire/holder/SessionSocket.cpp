#include "quon-zire/holder/SessionSocket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quon {
namespace {

bool fill_address(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() > kMaxSocketPath) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

}  // namespace

bool socket_is_live(const std::string& path) {
    sockaddr_un address{};
    if (!fill_address(path, address)) return false;
    // Never blocking: a listener whose backlog is full makes a blocking connect wait for as long as
    // its holder does not accept, while a non-blocking one says EAGAIN at once. Either way a holder
    // is there.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    bool live = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN;
    ::close(fd);
    return live;
}

Result<int, HolderFatal> listen_session_socket(const SessionPaths& paths) {
    // Never take over a session that still has its holder: its socket answers.
    if (socket_is_live(paths.socket))
        return unexpected(HolderFatal{"cannot listen on " + paths.socket + ": a holder already serves it", 1});
    // A cut path could name some other file; refuse instead of binding it.
    if (paths.socket_tmp.size() > kMaxSocketPath)
        return unexpected(HolderFatal{"cannot listen on " + paths.socket_tmp + " (path longer than " +
                                          std::to_string(kMaxSocketPath) + " bytes)",
                                      1});
    ::unlink(paths.socket.c_str());
    ::unlink(paths.socket_tmp.c_str());
    sockaddr_un address{};
    fill_address(paths.socket_tmp, address);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
        if (fd >= 0) ::close(fd);
        return unexpected(HolderFatal{"cannot listen on " + paths.socket_tmp, 1});
    }
    ::chmod(paths.socket_tmp.c_str(), 0600);
    if (std::rename(paths.socket_tmp.c_str(), paths.socket.c_str()) != 0) {
        ::close(fd);
        return unexpected(HolderFatal{"cannot move the socket into place at " + paths.socket, 1});
    }
    return fd;
}

}  // namespace quon
