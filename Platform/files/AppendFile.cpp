/*
 * Opens a regular file for appending and keeps its descriptor in a move-only owner, which closes
 * it once and repeats writes until all bytes are out.
 */
#include "Platform/files/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vorn {

std::optional<AppendFile> AppendFile::at(const std::string& path, Create create, mode_t mode) {
    // O_NONBLOCK keeps open() from waiting on a FIFO that has no reader; O_NOFOLLOW refuses a link
    // only as the last part of the path.
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
    if (create == Create::ifMissing) flags |= O_CREAT;
    int fd = ::open(path.c_str(), flags, mode);
    if (fd < 0) return std::nullopt;
    // Only a regular file is appended to: a FIFO or a device in its place would hold the writer up.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    int now = ::fcntl(fd, F_GETFL);
    if (now >= 0) ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
    return AppendFile(fd);
}

AppendFile::AppendFile(AppendFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
    // Without this test a self-move would close the descriptor it has to keep.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

AppendFile::~AppendFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool AppendFile::write(std::string_view bytes) {
    std::size_t off = 0;
    while (off < bytes.size()) {
        // A short write carries on where it stopped: with 4 of 10 bytes taken, the next call asks
        // for 6.
        ssize_t n = ::write(fd_, bytes.data() + off, bytes.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        off += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace vorn
