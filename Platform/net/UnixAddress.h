#pragma once
// The address of a unix socket at a path of any length. A socket address holds 107 bytes of path;
// a longer one (a home folder with a long name) is reached through its folder instead: the folder is
// opened for the address's lifetime and the address names "/proc/self/fd/<n>/<socket name>", which
// the kernel resolves to the same file for bind and connect alike. Nothing is ever cut: a cut path
// could name another socket. Header only, so that the small command-line helper can use it too.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

namespace vorn {

class UnixAddress {
public:
    explicit UnixAddress(const std::string& path) {
        address_.sun_family = AF_UNIX;
        if (path.empty()) {
            error_ = "no socket path";
            return;
        }
        std::string reach = path;
        if (path.size() >= sizeof address_.sun_path) {
            const size_t slash = path.rfind('/');
            const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
            const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
            folder_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (folder_ < 0) {
                error_ = folder + ": " + std::strerror(errno);
                return;
            }
            reach = "/proc/self/fd/" + std::to_string(folder_) + "/" + name;
            if (name.empty() || reach.size() >= sizeof address_.sun_path) {
                error_ = "socket name too long: " + name;
                return;
            }
        }
        std::memcpy(address_.sun_path, reach.c_str(), reach.size() + 1);
        length_ = socklen_t(offsetof(sockaddr_un, sun_path) + reach.size() + 1);
    }
    ~UnixAddress() {
        if (folder_ >= 0) ::close(folder_);
    }
    UnixAddress(const UnixAddress&) = delete;
    UnixAddress& operator=(const UnixAddress&) = delete;

    // Why there is no address ("" when there is one).
    const std::string& error() const { return error_; }
    bool ok() const { return error_.empty(); }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address_); }
    socklen_t length() const { return length_; }

private:
    sockaddr_un address_{};
    socklen_t length_ = 0;
    int folder_ = -1;
    std::string error_;
};

}  // namespace vorn
