#pragma once
// The only place where the transcript readers touch the file system. Everything else in this area is
// pure on bytes and lines; the few readers that must look at a file themselves (the transcript tail,
// review-note location, the agent CLI's version link) go through these small positioned reads.
#include <cstdint>
#include <optional>
#include <string>

namespace vorn {

class FileSource {
public:
    // Opens the file read-only without blocking (a FIFO or device never holds the caller up).
    static std::optional<FileSource> open(const std::string& path);
    // The whole content of a regular file of at most `cap` bytes; nothing for anything else
    // (missing, unreadable, a FIFO, a device, a folder, larger than the cap).
    static std::optional<std::string> readRegularFile(const std::string& path, std::uint64_t cap);
    // The target of a symbolic link as stored; nothing when the path is not a readable link.
    static std::optional<std::string> readLink(const std::string& path);

    FileSource(FileSource&& other) noexcept;
    FileSource& operator=(FileSource&& other) noexcept;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    ~FileSource();

    bool isRegular() const { return regular_; }
    // Size of a regular file; nothing when it cannot be told.
    std::optional<std::uint64_t> size() const;
    // Reads up to `length` bytes at `offset`, appending them to `out`; returns the count read.
    std::size_t readAt(std::uint64_t offset, std::size_t length, std::string& out) const;
    // Reads up to `length` bytes at `offset` into `into`; returns the count read.
    std::size_t readInto(std::uint64_t offset, std::size_t length, char* into) const;

private:
    explicit FileSource(int fd, bool regular) : fd_(fd), regular_(regular) {}
    int fd_ = -1;
    bool regular_ = false;
};

}  // namespace vorn
