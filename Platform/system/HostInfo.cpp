/*
 * Answers what the machine, its system and the process's account are called, from libc calls and
 * small system files, with a fallback value in place of an error. The computer's name falls back
 * to the host name. The OS version and the architecture look first at a pinned override, shared
 * under one mutex, and otherwise ask uname on each call.
 */
#include "Platform/system/HostInfo.h"

#include <limits.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "Platform/files/AtomicFile.h"

namespace vorn::HostInfo {

namespace {
std::mutex overrideMutex;
std::optional<OSVersion> versionOverride;
std::optional<std::string> architectureOverride;
}  // namespace

std::string localHostName() {
    // Zero-filled and one byte longer than gethostname is told, so the name ends in a null even
    // when it is cut.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string loginName() {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // The strings of entry point into buffer, so the name must be copied out before this function
    // returns.
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return {};
}

std::string computerName() {
    if (auto text = readWholeFile("/etc/machine-info")) {
        size_t start = 0;
        while (start < text->size()) {
            size_t end = text->find('\n', start);
            if (end == std::string::npos) end = text->size();
            std::string line = text->substr(start, end - start);
            // Past the newline, or one beyond the text on a last line without one; either way the
            // loop ends.
            start = end + 1;
            if (line.rfind("PRETTY_HOSTNAME=", 0) != 0) continue;
            std::string value = line.substr(16);
            // The file is shell syntax: a value may be quoted.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            // An empty value does not count: the search goes on and may end at the host name.
            if (!value.empty()) return value;
        }
    }
    return localHostName();
}

std::string hardwareModel() {
    auto text = readWholeFile("/sys/devices/virtual/dmi/id/product_name");
    if (!text) return "Linux";
    std::string model = *text;
    while (!model.empty() && (model.back() == '\n' || model.back() == ' ' || model.back() == '\0')) model.pop_back();
    return model.empty() ? "Linux" : model;
}

OSVersion operatingSystemVersion() {
    {
        std::lock_guard lock(overrideMutex);
        if (versionOverride) return *versionOverride;
    }
    struct utsname names {};
    if (::uname(&names) != 0) return {};
    OSVersion v;
    v.name = names.sysname;
    char* end = nullptr;
    // For a release of "6.8.0-generic" strtol stops at the first dot with 6, then reads 8 after
    // it; without a dot minor stays 0.
    v.major = int(std::strtol(names.release, &end, 10));
    if (end && *end == '.') v.minor = int(std::strtol(end + 1, nullptr, 10));
    return v;
}

std::string machineArchitecture() {
    {
        std::lock_guard lock(overrideMutex);
        if (architectureOverride) return *architectureOverride;
    }
    struct utsname names {};
    if (::uname(&names) != 0 || names.machine[0] == '\0') return "?";
    return names.machine;
}

void overrideForTesting(std::optional<OSVersion> version, std::optional<std::string> architecture) {
    std::lock_guard lock(overrideMutex);
    versionOverride = version;
    architectureOverride = std::move(architecture);
}

}  // namespace vorn::HostInfo
