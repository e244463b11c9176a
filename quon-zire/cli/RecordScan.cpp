/*
 * Reads the records of the sessions directory and decides whether the process a record names is
 * still its holder. A scan goes from directory entry to file text to parsed document, and a file
 * that fails at one step is dropped without stopping the rest. The liveness test needs a usable
 * process number and a process that answers; the command line is read only when the boot mark does
 * not match.
 */
#include "quon-zire/cli/RecordScan.h"

#include <iterator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <signal.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <string_view>
#include <vector>

#include "quon-zera/JsonReader.h"
#include "quon-zera/Utf8.h"
#include "quon-zire/cli/RecordFields.h"
#include "quon-zire/common/FileText.h"

namespace quon {
namespace {

constexpr std::string_view kRecordSuffix = ".json";

}  // namespace

std::optional<std::string> read_record_file(const std::string& path) {
    // O_NONBLOCK matters at the open itself: a fifo without a writer would block there, before
    // fstat could tell what the file is.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st{};
    std::optional<std::string> text;
    // Only a regular file is a record; a fifo or device named like one must not block or flood the verb.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // Set before the first read, so an empty file gives empty text and not none.
        text.emplace();
        char chunk[65536];
        for (;;) {
            ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            // An error part way drops what was already read, so a cut-off text is not handed on as
            // a whole record.
            if (n < 0) {
                text.reset();
                break;
            }
            if (n == 0) break;
            text->append(chunk, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return text;
}

std::optional<nlohmann::json> parse_record(std::string_view text) {
    if (!is_valid_utf8(text)) return std::nullopt;
    auto node = read_json(text);
    if (!node) return std::nullopt;
    return node->to_json();
}

std::vector<ScannedRecord> scan_session_records(const std::string& dir) {
    std::vector<ScannedRecord> out;
    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return out;
    while (const dirent* entry = ::readdir(listing)) {
        std::string_view name = entry->d_name;
        if (name.size() < kRecordSuffix.size() || !name.ends_with(kRecordSuffix)) continue;
        std::string stem(name.substr(0, name.size() - kRecordSuffix.size()));
        auto text = read_record_file(dir + "/" + std::string(name));
        if (!text) continue;
        auto record = parse_record(*text);
        if (!record) continue;
        // The braces are evaluated from left to right, so the id is made from the stem before the
        // stem is moved away.
        out.push_back({utf8_lossy(stem), std::move(stem), std::move(*record)});
    }
    ::closedir(listing);
    // readdir promises no order. Two stems that are mended to the same id compare equal and stay
    // in the order they were read.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return out;
}

bool process_answers(long long pid) {
    // For kill, 0 and negative numbers address groups of processes, and a number above INT_MAX
    // would not survive the cast.
    if (pid < 2 || pid > INT_MAX) return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0) return false;
    // A process that has ended but was not yet reaped still answers signal 0: its state says it is gone.
    const std::string text = read_file_text("/proc/" + std::to_string(pid) + "/stat");
    // The program name stands in parentheses and may hold a ')' itself, so the last one counts: in
    // "42 (a) b) Z 1" the state Z is two places after it. Text without a ')' leaves the process
    // counted as running.
    auto name_end = text.rfind(')');
    return !(name_end != std::string::npos && name_end + 2 < text.size() && text[name_end + 2] == 'Z');
}

bool process_holds_session(long long pid, const std::string& id) {
    if (pid < 2 || pid > INT_MAX) return false;
    const std::string text = read_file_text("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string_view> words;
    // Arguments are divided by zero bytes, and the views point into `text`, which must therefore
    // outlive `words`.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\0', at);
        if (end == std::string::npos) end = text.size();
        words.push_back(std::string_view(text).substr(at, end - at));
        at = end + 1;
    }
    // Both words must match whole, so the id "s1" is not found in "s10". Writing i + 1 on the left
    // keeps an empty list from wrapping below zero.
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == "--id" && words[i + 1] == id) return true;
    return false;
}

// Only the start is compared: "quon-hold 2" counts, "vorn-hold (tamsel)" does not, nor does a
// record without this text.
bool is_quon_holder(const nlohmann::json& record) {
    auto holder = field_text(record, "holder");
    return holder && holder->starts_with("quon-hold");
}

bool holder_is_alive(const nlohmann::json& record, const CurrentBoot& boot, const std::string& id) {
    if (!record_has_fields(record)) return false;
    auto pid = field_integer(record, "holder_pid");
    if (!pid || !process_answers(*pid)) return false;
    auto mark = field_text(record, "boot_id");
    // Only a definite mismatch calls for more proof; without a mark, or with any result but
    // `other`, a process that answers is enough.
    if (!mark || match_boot(*mark, boot) != BootMatch::other) return true;
    return process_holds_session(*pid, id);
}

}  // namespace quon
