/*
 * Gathers facts about the machine and its user, read from the system at each call with nothing
 * cached. Parsing is kept apart from reading: the functions ending in "In" work on text they are
 * given, and their plain counterparts feed them files from /proc and /etc. An unreadable file
 * becomes an empty string, which each parser turns into its own fallback: a dash, "Linux" or no
 * value.
 */
#include "Platform/system/MachineFacts.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

#include "Platform/system/HostInfo.h"

namespace vorn::MachineFacts {

namespace {
const std::string kNone = "\u2014";

std::string readFile(const char* path) {
    std::ifstream in(path);
    if (!in) return {};
    std::ostringstream s;
    // Copied until the stream ends, because files in /proc report a size of 0 and cannot be
    // measured first.
    s << in.rdbuf();
    return s.str();
}

std::string trimmed(std::string s) {
    const char* ws = " \t\r\n";
    auto b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// The value of `key=value` lines, with shell-style double or single quotes removed.
std::string keyValue(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The match starts at the line's first character and includes the '=', so NAME finds
        // neither PRETTY_NAME= nor NAME_X=.
        if (line.rfind(key + "=", 0) != 0) continue;
        std::string v = trimmed(line.substr(key.size() + 1));
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
        return v;
    }
    return {};
}
}  // namespace

std::string cpuModelIn(const std::string& cpuinfo) {
    std::istringstream in(cpuinfo);
    std::string line;
    while (std::getline(in, line)) {
        auto colon = line.find(':');
        // The key is padded before the colon ("model name\t: X"), hence the trim. The first
        // processor with a model that is not empty answers for all.
        if (colon == std::string::npos || trimmed(line.substr(0, colon)) != "model name") continue;
        std::string v = trimmed(line.substr(colon + 1));
        if (!v.empty()) return v;
    }
    return kNone;
}

std::string osTextIn(const std::string& osRelease) {
    std::string name = keyValue(osRelease, "NAME"), version = keyValue(osRelease, "VERSION_ID");
    if (name.empty()) return "Linux";
    // NAME="Example" with VERSION_ID="12" gives "Example 12"; a system without a version number
    // gives its name alone.
    return version.empty() ? name : name + " " + version;
}

std::optional<int64_t> bootTimeIn(const std::string& stat) {
    std::istringstream in(stat);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("btime ", 0) != 0) continue;
        std::string v = trimmed(line.substr(6));
        int64_t t = 0;
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), t);
        // The whole value must be one positive number: "17x", 0 or a number too large for 64 bits
        // gives no boot time.
        if (ec == std::errc() && p == v.data() + v.size() && t > 0) return t;
        return std::nullopt;
    }
    return std::nullopt;
}

// The full name is the part before the first comma: "Full Name,Room 4" gives "Full Name", and text
// without a comma is taken whole.
std::string gecosFullName(const std::string& gecos) { return trimmed(gecos.substr(0, gecos.find(','))); }

std::string name() {
    std::string n = HostInfo::computerName();
    return n.empty() ? "UNNAMED" : n;
}

std::string userFullName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        std::string full = found->pw_gecos ? gecosFullName(found->pw_gecos) : "";
        // An empty full name falls back to the account name, then to HostInfo's login name, then
        // to the dash.
        if (!full.empty()) return full;
        if (found->pw_name && *found->pw_name) return found->pw_name;
    }
    std::string login = HostInfo::loginName();
    return login.empty() ? kNone : login;
}

std::string model() { return HostInfo::hardwareModel(); }
std::string chip() { return cpuModelIn(readFile("/proc/cpuinfo")); }

int activeProcessors() {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf answers -1 when it does not know; at least 1 is returned, so a caller may divide by
    // it.
    return n > 0 ? int(n) : 1;
}

uint64_t physicalMemory() {
    long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    // Both factors are widened before multiplying, so the product does not overflow a 32-bit long;
    // 0 means unknown.
    return pages > 0 && size > 0 ? uint64_t(pages) * uint64_t(size) : 0;
}

std::string osText() { return osTextIn(readFile("/etc/os-release")); }
std::optional<int64_t> bootTime() { return bootTimeIn(readFile("/proc/stat")); }

}  // namespace vorn::MachineFacts
