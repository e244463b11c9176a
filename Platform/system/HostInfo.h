#pragma once
// What the machine calls itself: the computer's name and its hardware model, for matching
// configuration profiles to machines.
#include <optional>
#include <string>

namespace vorn::HostInfo {

// The host name as the system reports it; empty when there is none.
std::string localHostName();
// The user's login name (the account of this process), empty when the system gives none.
std::string loginName();
// The computer's name as people see it: PRETTY_HOSTNAME of /etc/machine-info, else the host name;
// empty when there is neither.
std::string computerName();
// The hardware model identifier: the firmware's product name, or "Linux" when it cannot be read.
std::string hardwareModel();

struct OSVersion {
    int major = 0;
    int minor = 0;
    std::string name;  // the system's own name ("Linux"); "" when unreadable
};
// The operating system's name and version: the kernel's name and its release's first two numbers;
// "" and 0.0 when unreadable.
OSVersion operatingSystemVersion();
// The machine architecture as the kernel names it ("x86_64", "aarch64"); "?" when unreadable.
std::string machineArchitecture();
// Tests pin the answers of the two above; nullopt restores the system's.
void overrideForTesting(std::optional<OSVersion> version, std::optional<std::string> architecture);

}  // namespace vorn::HostInfo
