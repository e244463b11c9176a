#pragma once
// Moving, removing, listing and copying files for the application, which reaches the file system only
// through Platform. Failures are values naming the path and the reason.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/Result.h"

namespace vorn::FileSystem {

// What the file system says of one entry (a link itself, not its target).
struct Attributes {
    bool regular = false;  // a regular file (not a folder, link, socket ...)
    std::chrono::system_clock::time_point modified;
};
// Nothing when the entry cannot be examined.
std::optional<Attributes> attributes(const std::string& path);

// What tells one state of a folder's list of names from another (links followed): adding, removing
// or renaming an entry changes its modification time, and a folder put in its place has another
// identity. `modifiedNs` is nanoseconds since the epoch.
struct FolderStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FolderStamp&) const = default;
};
// Nothing when no folder can be examined at the path.
std::optional<FolderStamp> folderStamp(const std::string& path);

// Moves (renames) `from` to `to`, replacing what `to` held.
Result<void, std::string> move(const std::string& from, const std::string& to);
// Removes a file (not a folder); true when it is gone afterwards.
bool remove(const std::string& path);
// Size of the file itself (a link is not followed); nothing when there is no file.
std::optional<std::uint64_t> size(const std::string& path);
// The names in a folder, without "." and "..", in no particular order; empty when it cannot be read.
std::vector<std::string> list(const std::string& folder);
// The same, but none when the folder cannot be opened, so a missing or unreadable folder is told
// from an empty one.
std::optional<std::vector<std::string>> listing(const std::string& folder);
// Whether a folder is at the path (a link to one counts).
bool isDirectory(const std::string& path);
// Copies a regular file to a path that holds nothing yet; false, with nothing changed, when the
// target exists already; a refusal when the source cannot be read or the copy cannot be written.
Result<bool, std::string> copyNew(const std::string& from, const std::string& to, std::uint64_t cap);
// `wanted` when nothing is there, else the first of `wanted`.1, `wanted`.2 … that is free.
std::string unusedName(const std::string& wanted);
// The path a chain of symbolic links ends at (relative targets taken from each link's folder); the
// path itself when it is no link. The end need not exist yet.
std::string followLinks(const std::string& path);
// The canonical absolute path of an existing file (every link and "." or ".." resolved); absent
// when the path does not lead to one.
std::optional<std::string> realPath(const std::string& path);

}  // namespace vorn::FileSystem
