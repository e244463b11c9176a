/*
 * Wraps one read-only descriptor that the object owns and closes exactly once, moves included.
 * Reads are positioned, so they share no file offset and can come in any order. The whole-file
 * reader opens, measures and then reads in chunks through the same calls.
 */
#include "VornCore/transcripts/FileSource.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {

std::optional<FileSource> FileSource::open(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // Anything that opens is returned, regular or not; callers that need a plain file must ask
    // isRegular().
    return FileSource(fd, regular);
}

// The source gives up its descriptor, so its destructor closes nothing.
FileSource::FileSource(FileSource&& other) noexcept : fd_(other.fd_), regular_(other.regular_) { other.fd_ = -1; }

FileSource& FileSource::operator=(FileSource&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        regular_ = other.regular_;
        other.fd_ = -1;
    }
    return *this;
}

FileSource::~FileSource() {
    if (fd_ >= 0) ::close(fd_);  // a failure to close changes nothing for a reader
}

std::optional<std::uint64_t> FileSource::size() const {
    struct stat st {};
    if (!regular_ || ::fstat(fd_, &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::size_t FileSource::readInto(std::uint64_t offset, std::size_t length, char* into) const {
    std::size_t got = 0;
    while (got < length) {
        ssize_t n = ::pread(fd_, into + got, length - got, static_cast<off_t>(offset + got));
        // A signal that interrupts the read is no end of data: the same range is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

std::size_t FileSource::readAt(std::uint64_t offset, std::size_t length, std::string& out) const {
    const std::size_t base = out.size();
    // Grown first and then cut back to what arrived, so earlier content of `out` stays in front.
    out.resize(base + length);
    std::size_t got = readInto(offset, length, out.data() + base);
    out.resize(base + got);
    return got;
}

std::optional<std::string> FileSource::readRegularFile(const std::string& path, std::uint64_t cap) {
    auto file = open(path);
    if (!file || !file->isRegular()) return std::nullopt;
    auto size = file->size();
    if (!size || *size > cap) return std::nullopt;
    std::string out;
    out.reserve(static_cast<std::size_t>(*size));
    // Read until the end even if the file grew since it was measured, but never past the cap.
    std::uint64_t offset = 0;
    while (true) {
        std::size_t want = 65536;
        std::size_t got = file->readAt(offset, want, out);
        offset += got;
        if (offset > cap) return std::nullopt;
        // readInto retries short reads itself, so a short count means nothing more can be had. A
        // file of exactly 65536 bytes takes a second round that reads 0.
        if (got < want) break;
    }
    return out;
}

std::optional<std::string> FileSource::readLink(const std::string& path) {
    std::string buffer(4096, '\0');
    ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    // readlink cuts a long target silently, so a completely filled buffer counts as failure; 4095
    // bytes is the longest target returned.
    if (n < 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::nullopt;
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

}  // namespace vorn
