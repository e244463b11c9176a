/*
 * Reads a whole file into the caller's string and keeps the descriptor for the next read when the
 * file lives on procfs or sysfs. read() tries the kept descriptor first and otherwise opens the
 * path, where open() decides whether the new one may stay. fd_ is -1 while nothing is kept;
 * otherwise the object owns it and closes it.
 */
#include "Platform/system/KernelFile.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vorn {

KernelFile::KernelFile(std::string path) : path_(std::move(path)) {}

// The source is left with -1, so that its destructor does not close the descriptor moved here.
KernelFile::KernelFile(KernelFile&& other) noexcept : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

KernelFile& KernelFile::operator=(KernelFile&& other) noexcept {
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

KernelFile::~KernelFile() { close(); }

void KernelFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int KernelFile::open(bool& keep) const {
    keep = false;
    int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    struct statfs fs {};
    // When fstatfs fails the file is not kept, and the next read simply opens it again.
    keep = ::fstatfs(fd, &fs) == 0 && (fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC);
    return fd;
}

bool KernelFile::readFrom(int fd, std::string& into, size_t cap) {
    into.clear();
    size_t used = 0;
    for (;;) {
        // Makes room for at least 4096 more bytes, up to cap. Growing to the existing capacity
        // reuses the storage of earlier reads without allocating.
        if (into.size() < used + 4096) into.resize(std::min(cap, std::max(used + 4096, into.capacity())));
        if (used >= into.size()) break;  // at the cap
        // The explicit offset makes each read start at 0 whatever the last one did, with no seek
        // on a kept descriptor.
        ssize_t n = ::pread(fd, into.data() + used, into.size() - used, off_t(used));
        if (n < 0) {
            if (errno == EINTR) continue;
            into.clear();
            return false;
        }
        if (n == 0) break;
        used += size_t(n);
    }
    into.resize(used);
    return true;
}

bool KernelFile::read(std::string& into, size_t cap) {
    if (fd_ >= 0) {
        if (readFrom(fd_, into, cap)) return true;
        close();
    }
    bool keep = false;
    int fd = open(keep);
    if (fd < 0) {
        into.clear();
        return false;
    }
    const bool ok = readFrom(fd, into, cap);
    if (ok && keep) fd_ = fd;
    else ::close(fd);
    return ok;
}

}  // namespace vorn
