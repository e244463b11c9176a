#pragma once
// The one way the application reads files that users, agents or other programs may have put in its
// way. The file is opened without blocking (a FIFO or a device never holds the caller up), without
// becoming the controlling terminal, optionally without following a final symbolic link, and its
// type is checked with fstat before a byte is read; whole-file reads stop at a size cap.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "VornCore/Result.h"

namespace vorn {

// Whether a symbolic link in the last component of a path is followed.
enum class FollowLinks { yes, no };

struct FileReadError {
    enum class Kind {
        missing,     // nothing at the path
        notRegular,  // a folder, FIFO, device, socket, or a link where links are refused
        tooLarge,    // a regular file larger than the cap
        unreadable,  // permissions or an I/O error
    };
    Kind kind = Kind::unreadable;
    std::string text;  // the path and the reason, for a log line
};

class ReadOnlyFile {
public:
    // Larger files are not read whole unless a caller asks for more.
    static constexpr std::uint64_t defaultCap = 64ull << 20;

    static Result<ReadOnlyFile, FileReadError> at(const std::string& path, FollowLinks links = FollowLinks::yes);
    // The whole content of a regular file of at most `cap` bytes; a refusal for anything else.
    static Result<std::string, FileReadError> readRegular(const std::string& path, std::uint64_t cap = defaultCap,
                                                          FollowLinks links = FollowLinks::yes);

    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile();

    bool isRegular() const { return regular_; }
    // Size of a regular file; nothing when it cannot be told.
    std::optional<std::uint64_t> size() const;
    // Reads up to `length` bytes at `offset` into `into`; returns the count read (short at the end).
    std::size_t readInto(std::uint64_t offset, std::size_t length, char* into) const;
    // Reads up to `length` bytes at `offset`, appending them to `out`; returns the count read.
    std::size_t readAt(std::uint64_t offset, std::size_t length, std::string& out) const;

private:
    ReadOnlyFile(int fd, bool regular) : fd_(fd), regular_(regular) {}
    int fd_ = -1;
    bool regular_ = false;
};

// The target of a symbolic link as stored; nothing when the path is not a readable link.
std::optional<std::string> readLink(const std::string& path);

}  // namespace vorn
