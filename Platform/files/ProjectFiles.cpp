/*
 * Wraps the system calls behind a project browser and reports failure through return values.
 * Creating and renaming leave the test for an existing name to the kernel, in the same call that
 * acts, so no other process can slip a file in between a check and the action. Listing takes entry
 * types from the directory itself without a stat for each entry.
 */
#include "Platform/files/ProjectFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <filesystem>

namespace vorn::ProjectFiles {

std::optional<std::vector<Entry>> list(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::vector<Entry> out;
    while (dirent* d = ::readdir(dir)) {
        std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        EntryType type = EntryType::unknown;
        switch (d->d_type) {
        case DT_REG: type = EntryType::file; break;
        case DT_DIR: type = EntryType::folder; break;
        case DT_LNK: type = EntryType::link; break;
        // Some file systems do not record the type; the caller must then find it out itself.
        case DT_UNKNOWN: type = EntryType::unknown; break;
        default: type = EntryType::other; break;
        }
        out.push_back({std::move(name), type});
    }
    ::closedir(dir);
    return out;
}

std::optional<Identity> folderIdentity(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return Identity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

CreateOutcome createNew(const std::string& path, const std::string& bytes, mode_t mode) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return errno == EEXIST ? CreateOutcome::exists : CreateOutcome::failed;
    // open applies the umask, so the bits are set again: mode 0666 under umask 022 would otherwise
    // leave 0644.
    bool ok = ::fchmod(fd, mode) == 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        // write may take only part of the bytes, so the loop goes on from what is done.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        ::unlink(path.c_str());
        return CreateOutcome::failed;
    }
    return CreateOutcome::created;
}

Result<void, RenameError> renameNoReplace(const std::string& from, const std::string& to) {
    long r = ::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (r == 0) return {};
    int err = errno;
    // EINVAL can also mean moving a folder into itself. Folders cannot be hard linked, so they
    // skip the fallback and keep the first error.
    if (err == EINVAL || err == ENOSYS) {
        // A file system without the flag: a hard link refuses an existing name as well.
        struct stat st {};
        if (::lstat(from.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            if (::link(from.c_str(), to.c_str()) == 0) {
                ::unlink(from.c_str());
                return {};
            }
            // The link's own error replaces the first one, so a taken name reaches the caller as
            // EEXIST.
            err = errno;
        }
    }
    return tl::unexpected(RenameError{err == EEXIST || err == ENOTEMPTY,
                                      "cannot rename " + from + " to " + to + ": " + std::strerror(err)});
}

// Unlike Paths::makeDirectories(), a folder already there gives false.
bool makeFolder(const std::string& path, mode_t mode) { return ::mkdir(path.c_str(), mode) == 0; }

std::string resolvedPath(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path existing = fs::path(path).lexically_normal();
    // A trailing slash leaves an empty last part; "/a/b/" becomes "/a/b" so that each step up
    // removes a real name.
    if (existing.has_filename() == false && existing != existing.root_path()) existing = existing.parent_path();
    fs::path rest;
    // Walk up to the longest leading part that exists, resolve it, and put the rest back on.
    while (true) {
        char buffer[PATH_MAX];
        // If /p/x links to /data, "/p/x/new/f" fails twice, leaving "new/f" in rest; /p/x then
        // resolves and the result is "/data/new/f".
        if (::realpath(existing.c_str(), buffer)) return rest.empty() ? std::string(buffer) : (fs::path(buffer) / rest).string();
        // The root is its own parent, so the walk must stop here or it would never end.
        if (existing == existing.root_path() || existing.empty()) return fs::path(path).lexically_normal().string();
        rest = rest.empty() ? existing.filename() : existing.filename() / rest;
        existing = existing.parent_path();
    }
}

}  // namespace vorn::ProjectFiles
