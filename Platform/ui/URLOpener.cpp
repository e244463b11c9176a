/*
 * Turns a request to open something into a record entry, a decision, a log line and, where
 * allowed, a child process. Both open and openWith record the request first and then choose an
 * Outcome from canShow and findProgram, so opened() also lists requests that started nothing. The
 * record and the log sink are shared state under one mutex, which is released before a sink or a
 * process is called.
 */
#include "Platform/ui/URLOpener.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "Platform/core/ChildProcess.h"
#include "Platform/log/SystemLog.h"

namespace vorn {

namespace {
std::mutex mutex;
std::vector<std::string>& record() {
    static std::vector<std::string> urls;
    return urls;
}
std::function<void(const std::string&)>& logSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}
void log(const std::string& line) {
    std::function<void(const std::string&)> sink;
    {
        // The sink is copied under the lock and called after it is released. The mutex is not
        // recursive, so a sink that called opened or setLog while it was held would deadlock.
        std::lock_guard lock(mutex);
        sink = logSink();
    }
    if (sink) sink(line);
    else SystemLog::info(line);
}
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// A variable that exists but is empty counts as not set.
bool set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}
bool executable(const std::string& path) {
    // Directories usually pass the X_OK test too, hence the check for a regular file; stat follows
    // links, so a link to a program counts.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}
// Why nothing was started, as the log line says it.
std::string because(URLOpener::Outcome outcome, const std::string& program) {
    switch (outcome) {
        case URLOpener::Outcome::started: return "";
        case URLOpener::Outcome::noDesktop: return "not launched \u2014 no desktop session to show it on";
        case URLOpener::Outcome::notInstalled: return "not launched \u2014 " + program + " is not installed";
        case URLOpener::Outcome::failed: return "not launched \u2014 " + program + " could not be started";
    }
    return "";
}
}  // namespace

bool URLOpener::isURL(const std::string& text) {
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !isAlpha(text[0])) return false;
    for (size_t i = 1; i < colon; ++i) {
        char c = text[i];
        if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    // Something must follow the colon: "https:" is refused, "mailto:a" passes.
    if (colon + 1 >= text.size()) return false;
    // Read as unsigned, so UTF-8 bytes from 0x80 up pass instead of comparing as negative numbers
    // below 0x20.
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

bool URLOpener::canShow() {
    const char* allow = std::getenv("VORN_OPEN_URLS");
    if (allow && std::string(allow) == "0") return false;
    if (allow && std::string(allow) == "1") return true;
    // Reached when VORN_OPEN_URLS is unset or holds anything but "0" or "1".
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

std::string URLOpener::findProgram(const std::string& program) {
    if (program.empty()) return {};
    if (program.find('/') != std::string::npos) return executable(program) ? program : std::string();
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    // The bound is <= so that an empty last entry is still tried: "/bin:" gives "/bin", then "."
    // for the current directory.
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        if (executable(dir + "/" + program)) return dir + "/" + program;
        start = end + 1;
    }
    return {};
}

// True means the URL was accepted and recorded, even when nothing could be started.
bool URLOpener::open(const std::string& url) {
    if (!isURL(url)) return false;
    {
        std::lock_guard lock(mutex);
        record().push_back(url);
    }
    // Here a missing desktop is reported before a missing program; openWith tests in the opposite
    // order.
    Outcome outcome = !canShow() ? Outcome::noDesktop : findProgram("xdg-open").empty() ? Outcome::notInstalled : Outcome::started;
    if (outcome != Outcome::started) {
        log("open " + url + " \u2014 " + because(outcome, "xdg-open"));
        return true;
    }
    log("open " + url + " \u2014 handed to xdg-open");
    ProcessSpec spec;
    spec.argv = {"xdg-open", url};
    spec.timeoutSeconds = 30;
    ChildProcess::run(spec, [url](ProcessResult r) {
        // A program that ran explains itself on standard error; one that never launched has only
        // the error of the launch.
        if (!r.succeeded()) log("open " + url + " \u2014 xdg-open failed: " + (r.launched ? r.standardError : r.error));
    });
    return true;
}

URLOpener::Outcome URLOpener::openWith(const std::vector<std::string>& argv) {
    // With no words there is nothing to name, so this request is neither recorded nor logged.
    if (argv.empty()) return Outcome::notInstalled;
    std::string joined;
    for (const auto& word : argv) joined += (joined.empty() ? "" : " ") + word;
    {
        std::lock_guard lock(mutex);
        record().push_back(joined);
    }
    Outcome outcome = findProgram(argv[0]).empty() ? Outcome::notInstalled : !canShow() ? Outcome::noDesktop : Outcome::started;
    if (outcome == Outcome::started) {
        std::map<std::string, std::string> env;
        for (char** e = environ; e && *e; ++e) {
            std::string kv(*e);
            auto eq = kv.find('=');
            // Split at the first '=' so that a value may hold more of them: "A=b=c" gives A the
            // value "b=c".
            if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        if (auto started = ChildProcess::launchDetached(argv, env); !started) {
            log("open " + joined + " \u2014 " + argv[0] + ": " + started.error());
            return Outcome::failed;
        }
        log("open " + joined + " \u2014 started");
        return outcome;
    }
    log("open " + joined + " \u2014 " + because(outcome, argv[0]));
    return outcome;
}

std::vector<std::string> URLOpener::opened() {
    std::lock_guard lock(mutex);
    return record();
}

// Clears the record only; the log sink stays.
void URLOpener::reset() {
    std::lock_guard lock(mutex);
    record().clear();
}

void URLOpener::setLog(std::function<void(const std::string&)> sink) {
    // An empty function sends the lines back to the system log.
    std::lock_guard lock(mutex);
    logSink() = std::move(sink);
}

}  // namespace vorn
