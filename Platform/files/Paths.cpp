/*
 * Builds the application's folder paths from the user's home and offers small helpers for path
 * text and file tests. The folder functions only put strings together, so a path they return may
 * not exist yet; makeDirectories() creates it. join(), parent() and fileName() work on text alone,
 * while tests such as isDirectory() ask the file system at each call.
 */
#include "Platform/files/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace vorn::Paths {

std::string home() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it sets no limit, so a fixed size stands in.
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd pw{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return "/";
}

std::string join(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    // Exactly one slash ends up at the seam: "a/" and "/b" give "a/b". An absolute second part is
    // appended and does not replace the first.
    if (a.back() == '/') return b.front() == '/' ? a + b.substr(1) : a + b;
    return b.front() == '/' ? a + b : a + "/" + b;
}

std::string parent(const std::string& path) {
    auto pos = path.find_last_of('/');
    if (pos == std::string::npos) return ".";
    if (pos == 0) return "/";
    return path.substr(0, pos);
}

std::string fileName(const std::string& path) {
    auto pos = path.find_last_of('/');
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string appSupport() { return join(home(), "Library/Application Support/Vorn"); }
std::string logs() { return join(home(), "Library/Logs/Vorn"); }
std::string caches() { return join(home(), "Library/Caches/Vorn"); }
std::string configDir() { return join(home(), ".config/vorn"); }
std::string preferencesFile() { return join(home(), "Library/Preferences/com.telvane.vorn.json"); }

bool isDirectory(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isExecutableFile(const std::string& path) {
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool exists(const std::string& path) {
    struct stat st{};
    // lstat does not follow links, so a link whose target is gone still counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

bool makeDirectories(const std::string& path, mode_t mode) {
    if (path.empty()) return false;
    if (isDirectory(path)) return true;
    std::string par = parent(path);
    // The comparison ends the recursion at "/" and ".", which are their own parents. The parent's
    // result is not needed, since the mkdir below fails without it.
    if (par != path && !isDirectory(par)) makeDirectories(par, mode);
    if (::mkdir(path.c_str(), mode) == 0) return true;
    // Another process may have made the folder since the test above, which is still success.
    return errno == EEXIST && isDirectory(path);
}

std::string currentDirectory() {
    std::vector<char> buf(4096);
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE || buf.size() > (1u << 20)) return "/";
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

std::string programFolder() {
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    // readlink adds no terminating NUL, so the length must be passed.
    return parent(std::string(buffer, size_t(n)));
}

std::string temporaryDirectory() {
    const char* value = std::getenv("TMPDIR");
    std::string folder = value && *value ? value : "/tmp";
    if (folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace vorn::Paths
