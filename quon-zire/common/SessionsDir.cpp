#include "quon-zire/common/SessionsDir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "quon-zera/Utf8.h"

namespace quon {
namespace {

constexpr const char* kSessionsSubdir = "Library/Application Support/Vorn/sessions";

std::string join(const std::string& base, const std::string& rest) {
    if (!base.empty() && base.back() == '/') return base + rest;
    return base + "/" + rest;
}

}  // namespace

std::optional<std::string> user_home() {
    if (const char* home = std::getenv("HOME"); home && *home && is_valid_utf8(home)) return std::string(home);
    std::vector<char> buffer(16384);
    struct passwd entry{};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return std::string(found->pw_dir);
    return std::nullopt;
}

std::string sessions_dir() {
    if (const char* dir = std::getenv("VORN_SESSIONS_DIR"); dir && *dir) return dir;
    // Without any home the directory is relative to "/": creating it fails for an ordinary user and
    // the holder stops, rather than sharing a world-writable place such as /tmp.
    return join(user_home().value_or("/"), kSessionsSubdir);
}

Result<void, std::string> prepare_sessions_dir(const std::string& dir) {
    if (dir.empty()) return unexpected(std::string("empty sessions directory"));
    // Create every missing parent, then the directory itself; what the holder creates is the user's
    // alone (mode 0700), as the application makes its own support folder.
    for (std::size_t slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1))
        ::mkdir(dir.substr(0, slash).c_str(), 0700);
    ::mkdir(dir.c_str(), 0700);
    struct stat st{};
    if (::lstat(dir.c_str(), &st) != 0)
        return unexpected(dir + ": " + std::strerror(errno));
    if (S_ISLNK(st.st_mode)) return unexpected(dir + " is a symbolic link");
    if (!S_ISDIR(st.st_mode)) return unexpected(dir + " is not a directory");
    if (st.st_uid != ::geteuid()) return unexpected(dir + " belongs to another user");
    if ((st.st_mode & 07777) != 0700 && ::chmod(dir.c_str(), 0700) != 0)
        return unexpected(dir + ": " + std::strerror(errno));
    return {};
}

}  // namespace quon
