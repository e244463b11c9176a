/*
 * Turns the text the kernel shows under /proc and /sys/class into fan speeds, temperatures, a
 * thermal state and process ids, and asks the file system for its capacity. Names are given
 * relative to the root and pass through path(), so a fixture tree serves as well as the real
 * machine. list() finds the entries, text() reads them, and firstLine() and number() reduce the
 * text to a value or to nothing. Only the root is kept between calls: readings are taken afresh,
 * so two calls may differ.
 */
#include "Platform/system/MachineFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>


namespace vorn {

namespace {

// text() stops reading once it holds this much (4,194,304 bytes) and returns what it has, not a
// failure.
constexpr size_t kCap = 4u << 20;

// Orders "fan2_input" before "fan10_input" and "hwmon2" before "hwmon10".
bool naturalLess(const std::string& a, const std::string& b) {
    // Walks both names together and compares digits as one number where both have a run of them.
    // For "fan2_input" and "fan10_input" the letters match, then "2" is shorter than "10" and so
    // the smaller number.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isdigit(static_cast<unsigned char>(a[i])) && isdigit(static_cast<unsigned char>(b[j]))) {
            size_t ie = i, je = j;
            while (ie < a.size() && isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
            while (je < b.size() && isdigit(static_cast<unsigned char>(b[je]))) ++je;
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // compare digit by digit, so no conversion can overflow. "01" and "1" count as equal
            // and the walk goes on behind them.
            std::string na = a.substr(i, ie - i), nb = b.substr(j, je - j);
            while (na.size() > 1 && na[0] == '0') na.erase(0, 1);
            while (nb.size() > 1 && nb[0] == '0') nb.erase(0, 1);
            if (na.size() != nb.size()) return na.size() < nb.size();
            if (na != nb) return na < nb;
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j];
        ++i;
        ++j;
    }
    // One name is used up: the one with less left comes first. Equal names give false, as
    // std::sort requires.
    return a.size() - i < b.size() - j;
}

// The first line of a kernel file, without its line end.
std::string firstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Accepts a first line only when it is a number to its very end: "45000" passes, while "45000 mC"
// or an empty line gives nothing.
std::optional<double> number(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string s = firstLine(*text);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    if (s.empty() || s.size() > 32) return std::nullopt;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a value left from an
    // earlier call would reject a good number.
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || errno) return std::nullopt;
    return v;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The size test must come first: for a name shorter than the suffix the subtraction would wrap
// round.
bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// Leaves the root ending in a slash, which path() relies on when it appends: "/tmp/tree" becomes
// "/tmp/tree/", and an empty root becomes "/".
MachineFiles::MachineFiles(std::string root) : root_(std::move(root)) {
    if (root_.empty()) root_ = "/";
    if (root_.back() != '/') root_ += '/';
}

std::string MachineFiles::path(const std::string& relative) const {
    std::string r = relative;
    while (!r.empty() && r.front() == '/') r.erase(0, 1);
    return root_ + r;
}

std::optional<std::string> MachineFiles::text(const std::string& relative) const {
    // Kernel files report no size, so they are read to their end (or the cap); never a FIFO or a device.
    int fd = ::open(path(relative).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string out;
    char buffer[8192];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal only interrupts the read, so it is tried again; any other error drops the
            // part already read.
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        out.append(buffer, size_t(n));
        if (out.size() >= kCap) break;
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return out;
}

std::vector<std::string> MachineFiles::list(const std::string& relative) const {
    std::vector<std::string> out;
    DIR* dir = ::opendir(path(relative).c_str());
    if (!dir) return out;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") out.push_back(name);
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end(), naturalLess);
    return out;
}

std::vector<MachineFiles::Fan> MachineFiles::fans() const {
    std::vector<Fan> out;
    for (const auto& mon : list("sys/class/hwmon")) {
        std::string folder = "sys/class/hwmon/" + mon + "/";
        for (const auto& f : list(folder)) {
            if (!startsWith(f, "fan") || !endsWith(f, "_input")) continue;
            // A fan whose speed cannot be read stays in the list without an rpm, so it is still
            // known to exist.
            Fan fan{folder + f, number(text(folder + f))};
            out.push_back(fan);
        }
    }
    return out;
}

std::vector<MachineFiles::Sensor> MachineFiles::sensors() const {
    std::vector<Sensor> out;
    for (const auto& mon : list("sys/class/hwmon")) {
        std::string folder = "sys/class/hwmon/" + mon + "/";
        std::string name = firstLine(text(folder + "name").value_or(""));
        for (const auto& f : list(folder)) {
            if (!startsWith(f, "temp") || !endsWith(f, "_input")) continue;
            // Cutting the six characters of "_input" turns "temp1_input" into "temp1", whose name
            // is in "temp1_label". A monitor "coretemp" with the label "Core 0" gives "coretemp
            // Core 0"; without a label the monitor's name stands alone.
            std::string stem = f.substr(0, f.size() - 6);
            std::string label = firstLine(text(folder + stem + "_label").value_or(""));
            std::string product = name;
            if (!label.empty()) product += (product.empty() ? "" : " ") + label;
            out.push_back(Sensor{product, folder + f});
        }
    }
    for (const auto& zone : list("sys/class/thermal")) {
        if (!startsWith(zone, "thermal_zone")) continue;
        std::string folder = "sys/class/thermal/" + zone + "/";
        out.push_back(Sensor{firstLine(text(folder + "type").value_or("")), folder + "temp"});
    }
    return out;
}

std::optional<double> MachineFiles::celsius(const Sensor& sensor) const {
    auto v = number(text(sensor.path));
    if (!v) return std::nullopt;
    return *v / 1000.0;
}

int MachineFiles::thermalState() const {
    int worst = 0;
    for (const auto& zone : list("sys/class/thermal")) {
        if (!startsWith(zone, "thermal_zone")) continue;
        const std::string folder = "sys/class/thermal/" + zone + "/";
        const auto temp = number(text(folder + "temp"));
        if (!temp) continue;
        for (const auto& f : list(folder)) {
            if (!startsWith(f, "trip_point_") || !endsWith(f, "_type")) continue;
            const std::string type = firstLine(text(folder + f).value_or(""));
            // Other trip types, such as "active", map to 0 and are passed over by the next test,
            // as is a trip that could not raise the result. At 96000 with a passive trip at 95000
            // and a critical one at 105000, the result is 2.
            const int state = type == "passive" ? 2 : type == "hot" || type == "critical" ? 3 : 0;
            if (state <= worst) continue;
            // A trip at zero or below is one the firmware left unset.
            const auto trip = number(text(folder + f.substr(0, f.size() - 5) + "_temp"));
            if (trip && *trip > 0 && *temp >= *trip) worst = state;
        }
    }
    return worst;
}

std::vector<pid_t> MachineFiles::pids() const {
    std::vector<pid_t> out;
    for (const auto& name : list("proc")) {
        // Nine digits at most keep the number within a 32-bit pid_t.
        if (name.empty() || name.size() > 9 ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        long v = std::strtol(name.c_str(), nullptr, 10);
        if (v > 0) out.push_back(pid_t(v));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string MachineFiles::executable(pid_t pid) const {
    char buffer[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    ssize_t n = ::readlink(path("proc/" + std::to_string(pid) + "/exe").c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return "";
    std::string target(buffer, size_t(n));
    // A replaced executable reads "<path> (deleted)".
    if (endsWith(target, " (deleted)")) target.resize(target.size() - 10);
    return target;
}

std::optional<MachineFiles::Capacity> MachineFiles::capacity(const std::string& where) const {
    struct statvfs s {};
    if (::statvfs(path(where).c_str(), &s) != 0) return std::nullopt;
    // Block counts are in units of f_frsize; multiplying as doubles avoids integer overflow.
    // f_bavail leaves out blocks reserved for the superuser.
    return Capacity{double(s.f_blocks) * double(s.f_frsize), double(s.f_bavail) * double(s.f_frsize)};
}

}  // namespace vorn
