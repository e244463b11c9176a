/*
 * Moves an item into the Trash in two steps: it reserves a free name by creating the info file,
 * then renames the item into the files folder under that name. The order matters, since the
 * exclusive creation settles which of two programs gets a name. A failed step deletes the info
 * file again, so no record is left for an item that was not moved.
 */
#include "Platform/files/Trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fmt/format.h>

#include "Platform/files/Paths.h"
#include <filesystem>

namespace vorn::Trash {

namespace {

// The path as a .trashinfo "Path=" value: percent-encoded except unreserved characters and "/".
std::string encoded(const std::string& path) {
    std::string out;
    // Unsigned, because isalnum is undefined for negative values and a byte above 0x7F must print
    // as two hex digits.
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
        else out += fmt::format("%{:02X}", c);
    }
    return out;
}

std::string now() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

}  // namespace

std::string folder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored like an unset one.
    std::string base = data && *data == '/' ? std::string(data) : Paths::join(Paths::home(), ".local/share");
    return Paths::join(base, "Trash");
}

Result<std::string, std::string> move(const std::string& given) {
    std::string path = std::filesystem::path(given).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // lstat looks at the link itself, so a symbolic link can be trashed even when its target is
    // gone.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return tl::unexpected("nothing at " + path);
    const std::string trash = folder();
    const std::string files = Paths::join(trash, "files"), info = Paths::join(trash, "info");
    if (!Paths::makeDirectories(files, 0700) || !Paths::makeDirectories(info, 0700))
        return tl::unexpected("cannot make the Trash at " + trash);

    const std::string name = Paths::fileName(path);
    // A leading dot starts no extension: a second "a.txt" becomes "a 2.txt", a second ".profile"
    // becomes ".profile 2".
    const size_t dot = name.rfind('.');
    const bool hasExt = dot != std::string::npos && dot > 0;
    for (int n = 1; n < 10000; ++n) {
        const std::string candidate =
            n == 1 ? name : hasExt ? fmt::format("{} {}{}", name.substr(0, dot), n, name.substr(dot))
                                   : fmt::format("{} {}", name, n);
        const std::string infoPath = Paths::join(info, candidate + ".trashinfo");
        // The info file claims the name: whoever creates it first owns it.
        int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return tl::unexpected("cannot write " + infoPath + ": " + std::strerror(errno));
        }
        const std::string text = "[Trash Info]\nPath=" + encoded(path) + "\nDeletionDate=" + now() + "\n";
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        const std::string target = Paths::join(files, candidate);
        // rename would silently replace an existing file, hence the check for a leftover item that
        // has no info file.
        if (written && ::access(target.c_str(), F_OK) != 0 && std::rename(path.c_str(), target.c_str()) == 0)
            return candidate;
        // Saved first, since unlink and access may change errno.
        const int err = errno;
        ::unlink(infoPath.c_str());
        if (written && ::access(target.c_str(), F_OK) == 0) continue;
        return tl::unexpected("cannot move " + path + " to the Trash: " + std::strerror(written ? err : EIO));
    }
    return tl::unexpected("the Trash has no free name for " + name);
}

}  // namespace vorn::Trash
