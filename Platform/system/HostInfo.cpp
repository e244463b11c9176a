#include "Platform/system/HostInfo.h"

#include <limits.h>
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
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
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
    char* end = nullptr;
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
