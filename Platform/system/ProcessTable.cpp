/*
 * Reads single processes, or the whole table, from the text files under /proc, and keeps nothing
 * between calls but the page size. facts(), snapshot() and records() share one way of taking a
 * stat file apart: cut after the command name, split at blanks, pick fields by position. A process
 * can end at any moment, so a file that is gone or cut short gives an absent result for one
 * process and a skipped row in a table.
 */
#include "Platform/system/ProcessTable.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <sstream>
#include <vector>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"

namespace vorn::ProcessTable {

std::optional<std::string> ttyPath(uint32_t ttyNr) {
    if (ttyNr == 0) return std::nullopt;
    uint32_t major = (ttyNr >> 8) & 0xfff;
    // The minor number is split: its low 8 bits sit at the bottom and the rest from bit 20 up,
    // with the major in bits 8 to 19. For 0x10882c the major is 0x88 (136) and the minor 0x2c |
    // 0x100 = 300, which gives "/dev/pts/300".
    uint32_t minor = (ttyNr & 0xff) | ((ttyNr >> 12) & 0xfff00);
    if (major >= 136 && major <= 143) return "/dev/pts/" + std::to_string((major - 136) * 256 + minor);
    if (major == 4 && minor < 64) return "/dev/tty" + std::to_string(minor);
    return std::nullopt;
}

std::optional<Facts> facts(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    auto text = readWholeFile("/proc/" + std::to_string(pid) + "/stat");
    if (!text) return std::nullopt;
    // The command name may hold blanks and parentheses: the fields begin after the last ")".
    auto close = text->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text->substr(close + 1));
    std::vector<std::string> tokens;
    // Counted from the state as 0, the parent is token 1, the terminal 4 and the start time 19, so
    // twenty tokens are enough and fewer mean an unusable line.
    for (std::string t; fields >> t && tokens.size() < 20;) tokens.push_back(t);
    if (tokens.size() < 20) return std::nullopt;
    Facts out;
    try {
        out.zombie = tokens[0] == "Z";
        out.parent = static_cast<pid_t>(std::stol(tokens[1]));
        // The kernel prints this field as a signed number; going through a wider type and then to
        // 32 bits restores the same bits when it is negative.
        out.controllingTTY = ttyPath(static_cast<uint32_t>(std::stoll(tokens[4])));
        out.startTime = std::stoull(tokens[19]);
    } catch (...) {
        return std::nullopt;
    }
    return out;
}

std::vector<ProcessTree::Node> snapshot() {
    static const uint64_t page = [] {
        long size = ::sysconf(_SC_PAGESIZE);
        return size > 0 ? uint64_t(size) : uint64_t(4096);
    }();
    std::vector<ProcessTree::Node> out;
    for (const auto& name : FileSystem::list("/proc")) {
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        auto text = readWholeFile("/proc/" + name + "/stat", 4096);
        if (!text) continue;
        auto close = text->rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(text->substr(close + 1));
        std::vector<std::string> tokens;
        for (std::string t; fields >> t && tokens.size() < 22;) tokens.push_back(t);
        // The resident page count is token 21, so this needs two more tokens than facts() does.
        if (tokens.size() < 22) continue;
        try {
            ProcessTree::Node node;
            node.pid = std::stoll(name);
            node.parent = std::stoll(tokens[1]);
            long long pages = std::stoll(tokens[21]);
            node.residentBytes = pages > 0 ? uint64_t(pages) * page : 0;
            out.push_back(node);
        } catch (...) {
            continue;
        }
    }
    return out;
}

std::optional<std::vector<Record>> records() {
    auto names = FileSystem::listing("/proc");
    // An absent result keeps a table that could not be listed apart from one that merely yielded
    // no rows.
    if (!names) return std::nullopt;
    std::vector<Record> out;
    out.reserve(names->size());
    for (const auto& name : *names) {
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        auto text = readWholeFile("/proc/" + name + "/stat", 4096);
        if (!text) continue;  // ended while the table was read
        auto close = text->rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(text->substr(close + 1));
        std::vector<std::string> tokens;
        for (std::string t; fields >> t && tokens.size() < 20;) tokens.push_back(t);
        if (tokens.size() < 20) continue;
        try {
            out.push_back({std::stoll(name), std::stoll(tokens[1]), std::stoull(tokens[19])});
        } catch (...) {
            continue;
        }
    }
    return out;
}

std::optional<std::string> arguments(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    auto bytes = readWholeFile("/proc/" + std::to_string(pid) + "/cmdline", 1 << 20);
    if (!bytes) return std::nullopt;
    std::string joined;
    size_t start = 0;
    while (start < bytes->size()) {
        size_t end = bytes->find('\0', start);
        if (end == std::string::npos) end = bytes->size();
        // A space goes before every argument but the first, even when the first is empty and
        // joined still is too. "ls\0-l\0" becomes "ls -l": the last zero byte ends the loop and
        // adds no trailing space.
        if (!joined.empty() || start > 0) joined += ' ';
        joined.append(*bytes, start, end - start);
        start = end + 1;
    }
    return joined;
}

std::optional<std::string> environmentVariable(pid_t pid, const std::string& name) {
    if (pid <= 0 || name.empty()) return std::nullopt;
    auto bytes = readWholeFile("/proc/" + std::to_string(pid) + "/environ", 1 << 20);
    if (!bytes) return std::nullopt;
    const std::string prefix = name + "=";
    size_t start = 0;
    while (start < bytes->size()) {
        size_t end = bytes->find('\0', start);
        if (end == std::string::npos) end = bytes->size();
        // The "=" in the prefix keeps a search for "HOME" from matching "HOMEDIR=x". The first
        // match wins, and a variable set to nothing gives "", not an absent result.
        if (bytes->compare(start, prefix.size(), prefix) == 0 && end - start >= prefix.size())
            return bytes->substr(start + prefix.size(), end - start - prefix.size());
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<std::chrono::system_clock::time_point> bootTime() {
    auto text = readWholeFile("/proc/stat", 1 << 20);
    if (!text) return std::nullopt;
    // The newline ties the match to the start of a line. The 7 added below skips it, the word and
    // the blank, and stoll stops at the end of the digits.
    auto at = text->find("\nbtime ");
    if (at == std::string::npos) return std::nullopt;
    try {
        long long seconds = std::stoll(text->substr(at + 7, 24));
        if (seconds < 1) return std::nullopt;
        return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
    } catch (...) {
        return std::nullopt;
    }
}

std::string executablePath(pid_t pid) {
    if (pid <= 0) return {};
    char buffer[PATH_MAX];
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    // The length comes from readlink, which adds no terminating zero. The link's text is returned
    // as it stands, including a " (deleted)" the kernel may have appended.
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

}  // namespace vorn::ProcessTable
