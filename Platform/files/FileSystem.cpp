/*
 * Wraps single file system calls as functions that return failures as values and keep no state
 * between calls. Some look at a link itself (size, attributes) and others at what it leads to
 * (isDirectory, folderStamp), so they can answer differently for one path. Copying is built on the
 * whole-file read and the atomic write.
 */
#include "Platform/files/FileSystem.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/files/ReadOnlyFile.h"

namespace vorn::FileSystem {

Result<void, std::string> move(const std::string& from, const std::string& to) {
    // There is no fallback to copying, so a move to another file system is refused.
    if (std::rename(from.c_str(), to.c_str()) == 0) return {};
    return unexpected("cannot move " + from + " to " + to + ": " + std::strerror(errno));
}

// A file that was already missing counts as removed.
bool remove(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

std::optional<std::uint64_t> size(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> list(const std::string& folder) { return listing(folder).value_or(std::vector<std::string>{}); }

std::optional<std::vector<std::string>> listing(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        // Copied at once, because the next readdir() may overwrite the entry.
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::closedir(dir);
    return names;
}

// The target is checked before the source is read, so an existing target gives false even when the
// source is missing. The copy gets mode 0644 rather than the source's, and the target's folder
// must exist, as createParents stays 0.
Result<bool, std::string> copyNew(const std::string& from, const std::string& to, std::uint64_t cap) {
    if (Paths::exists(to)) return false;
    auto bytes = readWholeFile(from, cap);
    if (!bytes) return unexpected(bytes.error());
    AtomicWriteOptions options;
    options.mode = 0644;
    auto written = writeFileAtomically(to, *bytes, options);
    if (!written) return unexpected(written.error());
    return true;
}

std::string unusedName(const std::string& wanted) {
    std::string name = wanted;
    // With "a" and "a.1" taken, the result is "a.2". The numbers stop at 999.
    for (int n = 1; Paths::exists(name) && n < 1000; ++n) name = wanted + "." + std::to_string(n);
    return name;
}

std::optional<Attributes> attributes(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    Attributes a;
    a.regular = S_ISREG(st.st_mode);
    a.modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(st.st_mtim.tv_sec) +
                                                                        std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    return a;
}

std::optional<FolderStamp> folderStamp(const std::string& path) {
    struct stat st {};
    // Device and inode go together, as an inode number is unique only within its device. For the
    // time, 2 s and 5 ns become 2000000005.
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return FolderStamp{uint64_t(st.st_dev), uint64_t(st.st_ino),
                       int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + int64_t(st.st_mtim.tv_nsec)};
}

std::string followLinks(const std::string& path) {
    std::string at = path;
    // A loop of links ends somewhere after as many hops as the kernel allows.
    for (int hops = 0; hops < 40; ++hops) {
        // Anything that is not a readable link ends the chain, a missing file included. A link
        // /a/b holding "c" leads on to /a/c.
        auto target = readLink(at);
        if (!target || target->empty()) return at;
        at = target->front() == '/' ? *target : Paths::join(Paths::parent(at), *target);
    }
    return at;
}

std::optional<std::string> realPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) return std::nullopt;
    return std::string(resolved);
}

}  // namespace vorn::FileSystem
