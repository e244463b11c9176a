/*
 * Replaces a file in one step and reads whole files, with failures returned as text. A write goes
 * through a temporary file that gets its bytes, its mode and a flush before the rename, in that
 * order, so the target's name leads to either the old content or the complete new one. Each
 * failure after the temporary exists also unlinks it.
 */
#include "Platform/files/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "Platform/files/Paths.h"

namespace vorn {

namespace {
std::string reason(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}
}  // namespace

Result<void, std::string> writeFileAtomically(const std::string& path, std::string_view bytes,
                                              const AtomicWriteOptions& options) {
    std::string dir = Paths::parent(path);
    if (options.createParents) Paths::makeDirectories(dir, options.createParents);
    mode_t mode = options.mode;
    if (options.keepExistingMode) {
        struct stat st{};
        // The mask keeps the permission, set-id and sticky bits and drops the file type.
        if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    }
    // In the target's own folder, because rename() cannot cross file systems.
    std::string tmpl = Paths::join(dir, "." + Paths::fileName(path) + ".tmp.XXXXXX");
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return unexpected(reason("cannot create a temporary file for", path));
    std::string tmp(name.data());
    auto fail = [&](const std::string& what) {
        // Taken first, since close() and unlink() may overwrite errno.
        std::string r = reason(what, path);
        ::close(fd);
        ::unlink(tmp.c_str());
        return unexpected(r);
    };
    size_t off = 0;
    while (off < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write");
        }
        off += static_cast<size_t>(n);
    }
    // mkostemp() creates the file as 0600; fchmod() sets the exact mode, which the umask does not
    // reduce.
    if (::fchmod(fd, mode) != 0) return fail("cannot set the mode of");
    if (::fsync(fd) != 0) return fail("cannot flush");
    // Handled without fail(), which would close the descriptor a second time.
    if (::close(fd) != 0) {
        std::string r = reason("cannot close", path);
        ::unlink(tmp.c_str());
        return unexpected(r);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        std::string r = reason("cannot rename into place", path);
        ::unlink(tmp.c_str());
        return unexpected(r);
    }
    return {};
}

Result<std::string, std::string> readWholeFile(const std::string& path, std::uint64_t cap, FollowLinks links) {
    auto text = ReadOnlyFile::readRegular(path, cap, links);
    if (!text) return unexpected(text.error().text);
    return std::move(*text);
}

}  // namespace vorn
