#pragma once
// The machine's kernel files read under a root folder ("/" on the running machine, a fixture tree
// in tests): /proc's text files, the hardware monitors and thermal zones under /sys/class, process
// entries, and the file-system capacity of a path. Reads never fail outward: a missing or unreadable
// file is an absent value.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/system/KernelFile.h"

namespace vorn {

class MachineFiles {
public:
    explicit MachineFiles(std::string root = "/");
    const std::string& root() const { return root_; }

    // The text of a file under the root ("proc/stat"), at most 4 MiB; nothing when it cannot be read.
    std::optional<std::string> text(const std::string& relative) const;
    // A file under the root to read again and again (kept open on the machine's /proc and /sys).
    KernelFile kernelFile(const std::string& relative) const { return KernelFile(path(relative)); }
    // The names in a folder under the root, sorted; empty when there is none.
    std::vector<std::string> list(const std::string& relative) const;

    // One fan of a hardware monitor: its speed file's reading in rpm (nothing when unreadable).
    struct Fan {
        std::string path;  // "sys/class/hwmon/hwmon3/fan1_input"
        std::optional<double> rpm;
    };
    // Every fan*_input of every monitor, monitors and fans in name order (fan2 before fan10).
    std::vector<Fan> fans() const;

    // One temperature sensor: a monitor's temp*_input ("<name> <label>") or a thermal zone ("<type>").
    struct Sensor {
        std::string product;
        std::string path;
    };
    std::vector<Sensor> sensors() const;
    // A sensor's reading in degrees Celsius (the files hold millidegrees).
    std::optional<double> celsius(const Sensor& sensor) const;

    // How hot the machine runs against its own limits, in the system's four thermal states
    // (0 nominal, 1 fair, 2 serious, 3 critical): the worst over the thermal zones of a zone's
    // temperature against its trip points. At a passive trip the kernel slows the processors
    // (serious); at a hot or critical trip it is about to stop the machine (critical). Zones that
    // cannot be read count as nominal.
    int thermalState() const;

    // The process identifiers under proc/, in ascending order.
    std::vector<pid_t> pids() const;
    // The target of proc/<pid>/exe; empty when it cannot be read.
    std::string executable(pid_t pid) const;

    // Total and available bytes of the file system holding a path (given as on the machine, read under
    // the root).
    struct Capacity {
        double total = 0;
        double available = 0;
    };
    std::optional<Capacity> capacity(const std::string& path) const;

private:
    std::string path(const std::string& relative) const;
    std::string root_;
};

}  // namespace vorn
