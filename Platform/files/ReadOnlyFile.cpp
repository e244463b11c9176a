/*
 * Opens files for reading and hands out their bytes, with each failure sorted into a kind and a
 * text. at() opens first and then asks the descriptor for its type, so the answer belongs to the
 * very file that will be read, even if the path is replaced meanwhile. readRegular() builds on
 * at(), size() and readAt(), and readAt() on readInto(). Each object owns its descriptor, and -1
 * marks one whose descriptor was moved away.
 */
#include "Platform/files/ReadOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace vorn {

namespace {

FileReadError failure(FileReadError::Kind kind, const std::string& path, const std::string& why) {
    return FileReadError{kind, path + ": " + why};
}

FileReadError fromErrno(const std::string& path, int error) {
    using Kind = FileReadError::Kind;
    // O_NOFOLLOW refuses a link with ELOOP: for the caller it is simply not a file to read.
    Kind kind = error == ENOENT || error == ENOTDIR ? Kind::missing
                : error == ELOOP                    ? Kind::notRegular
                                                    : Kind::unreadable;
    // The untranslated description: a file that is not there is the common answer of callers that
    // look every second or so, and strerror's message catalogue lookup costs more than the open.
    const char* why = ::strerrordesc_np(error);
    return failure(kind, path, why ? why : "error " + std::to_string(error));
}

}  // namespace

Result<ReadOnlyFile, FileReadError> ReadOnlyFile::at(const std::string& path, FollowLinks links) {
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (links == FollowLinks::no) flags |= O_NOFOLLOW;
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) return unexpected(fromErrno(path, errno));
    struct stat st {};
    bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A folder or FIFO still gives an object here, as does a failed fstat; callers must test
    // isRegular() before relying on the content.
    return ReadOnlyFile(fd, regular);
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : fd_(other.fd_), regular_(other.regular_) { other.fd_ = -1; }

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
    // Without this test, assigning an object to itself would close the descriptor it is meant to
    // keep.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        regular_ = other.regular_;
        // Only one object may own the descriptor, or it would be closed twice.
        other.fd_ = -1;
    }
    return *this;
}

ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);  // a failure to close changes nothing for a reader
}

std::optional<std::uint64_t> ReadOnlyFile::size() const {
    struct stat st {};
    if (!regular_ || ::fstat(fd_, &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::size_t ReadOnlyFile::readInto(std::uint64_t offset, std::size_t length, char* into) const {
    std::size_t got = 0;
    while (got < length) {
        // pread leaves the file position alone, so reads at different offsets do not disturb each
        // other.
        ssize_t n = ::pread(fd_, into + got, length - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

std::size_t ReadOnlyFile::readAt(std::uint64_t offset, std::size_t length, std::string& out) const {
    const std::size_t base = out.size();
    // The string is grown to the full length first and then cut back to what came, so earlier
    // content stays and no padding is left.
    out.resize(base + length);
    std::size_t got = readInto(offset, length, out.data() + base);
    out.resize(base + got);
    return got;
}

Result<std::string, FileReadError> ReadOnlyFile::readRegular(const std::string& path, std::uint64_t cap,
                                                             FollowLinks links) {
    using Kind = FileReadError::Kind;
    auto file = at(path, links);
    if (!file) return unexpected(file.error());
    if (!file->isRegular()) return unexpected(failure(Kind::notRegular, path, "not a regular file"));
    auto size = file->size();
    if (!size) return unexpected(failure(Kind::unreadable, path, "cannot tell its size"));
    const std::string tooLarge = "too large (over " + std::to_string(cap) + " bytes)";
    if (*size > cap) return unexpected(failure(Kind::tooLarge, path, tooLarge));
    std::string out;
    out.reserve(static_cast<std::size_t>(*size));
    // Read until the end even if the file grew since it was measured, but never past the cap.
    std::uint64_t offset = 0;
    while (true) {
        const std::size_t want = 65536;
        // readAt() returns only a count, so errno is cleared to tell an error from the plain end
        // of the file afterwards.
        errno = 0;
        std::size_t got = file->readAt(offset, want, out);
        offset += got;
        // Tested after each chunk, because the file may have grown past the cap since size() was
        // asked.
        if (offset > cap) return unexpected(failure(Kind::tooLarge, path, tooLarge));
        // A short chunk means the end or an error: 150000 bytes come as 65536, 65536 and 18928. A
        // file of exactly 65536 bytes needs a second read that returns 0.
        if (got < want) {
            // EINTR may be left over from a read that readInto() repeated with success, so it is
            // no failure.
            if (errno != 0 && errno != EINTR) return unexpected(fromErrno(path, errno));
            break;
        }
    }
    return out;
}

std::optional<std::string> readLink(const std::string& path) {
    std::string buffer(4096, '\0');
    ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    // readlink cuts a long target without saying so; a full buffer may be such a cut, so 4096
    // bytes or more gives nothing.
    if (n < 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::nullopt;
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

}  // namespace vorn
