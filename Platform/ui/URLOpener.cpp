#include "Platform/ui/URLOpener.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include <unistd.h>

#include "Platform/core/ChildProcess.h"
#include "Platform/log/SystemLog.h"

namespace vorn {

namespace {
std::mutex mutex;
std::vector<std::string>& record() {
    static std::vector<std::string> urls;
    return urls;
}
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
}  // namespace

bool URLOpener::isURL(const std::string& text) {
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !isAlpha(text[0])) return false;
    for (size_t i = 1; i < colon; ++i) {
        char c = text[i];
        if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    if (colon + 1 >= text.size()) return false;
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

bool URLOpener::open(const std::string& url) {
    if (!isURL(url)) return false;
    {
        std::lock_guard lock(mutex);
        record().push_back(url);
    }
    const char* allow = std::getenv("VORN_OPEN_URLS");
    if (allow && std::string(allow) == "1") {
        ProcessSpec spec;
        spec.argv = {"xdg-open", url};
        spec.timeoutSeconds = 30;
        ChildProcess::run(spec, [url](ProcessResult r) {
            if (!r.succeeded()) SystemLog::error("xdg-open " + url + ": " + (r.launched ? r.standardError : r.error));
        });
    }
    return true;
}

bool URLOpener::openWith(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::string joined;
    for (const auto& word : argv) joined += (joined.empty() ? "" : " ") + word;
    {
        std::lock_guard lock(mutex);
        record().push_back(joined);
    }
    const char* allow = std::getenv("VORN_OPEN_URLS");
    if (!allow || std::string(allow) != "1") return true;
    std::map<std::string, std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string kv(*e);
        auto eq = kv.find('=');
        if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    auto started = ChildProcess::launchDetached(argv, env);
    if (!started) SystemLog::error(argv[0] + ": " + started.error());
    return started.has_value();
}

std::vector<std::string> URLOpener::opened() {
    std::lock_guard lock(mutex);
    return record();
}

void URLOpener::reset() {
    std::lock_guard lock(mutex);
    record().clear();
}

}  // namespace vorn
