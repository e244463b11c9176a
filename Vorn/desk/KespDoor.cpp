/*
 * Runs the kesp tool as a child process and turns its result into output plus a reason for
 * failure. `ask` and `ensureIndex` both go through `run`, which names the caller and the index
 * file in the child's environment. `ask` does not build the index, so `ensureIndex` has to come
 * first, as `warmUp` does. The build lock is held only by `ensureIndex`, so questions do not wait
 * for one another.
 */
#include "Vorn/desk/KespDoor.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/core/ChildProcess.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/system/Environment.h"
#include "Vorn/base/Log.h"

namespace vorn::KespDoor {

namespace {

// Held while the index is tested and, when missing, built.
std::mutex& buildLock() {
    // A function-local static is made on first use, safely even when two threads arrive together.
    static std::mutex lock;
    return lock;
}

// The index path is a parameter because a build writes to a temporary file while a question reads
// the real one.
ProcessResult run(std::vector<std::string> words, const std::string& caller, const std::string& indexPath,
                  double timeout) {
    ProcessSpec spec;
    spec.argv.push_back(path());
    for (auto& w : words) spec.argv.push_back(std::move(w));
    spec.extraEnvironment["KESP_CALLER"] = caller;
    spec.extraEnvironment["KESP_INDEX"] = indexPath;
    spec.timeoutSeconds = timeout;
    spec.outputLimit = 16u << 20;
    // The child runs in a process group of its own, which the time-out ends as a whole.
    return ChildProcess::runSync(spec);
}

// The verdict serves only the log; `isObject` decides whether a build is kept. `{"verdict":"ok"}`
// gives "ok" and true, `{}` gives "?" and true, and `[1]` or broken JSON gives "?" and false.
std::string verdictOf(const std::string& output, bool& isObject) {
    // With exceptions turned off, bad JSON comes back as a discarded value instead of throwing.
    auto doc = nlohmann::json::parse(output, nullptr, false);
    isObject = !doc.is_discarded() && doc.is_object();
    if (!isObject) return "?";
    auto it = doc.find("verdict");
    return it != doc.end() && it->is_string() ? it->get<std::string>() : "?";
}

}  // namespace

std::string path() {
    // An empty variable counts as unset. With the program in /A/Contents/MacOS, the fallback is
    // /A/Contents/Helpers/kesp.
    if (auto env = Environment::value("VORN_KESP"); env && !env->empty()) return *env;
    return Paths::join(Paths::parent(Paths::programFolder()), "Helpers/kesp");
}

bool present() { return Paths::isExecutableFile(path()); }

std::string index() {
    std::string folder = Paths::join(Paths::appSupport(), "kesp");
    Paths::makeDirectories(folder);
    return Paths::join(folder, "index.json");
}

std::map<std::string, std::string> environment(const std::string& caller) {
    auto env = Environment::all();
    env["KESP_CALLER"] = caller;
    env["KESP_INDEX"] = index();
    return env;
}

// The file is tested under the lock, so a caller that waited for another's build finds the index
// and returns. After a failed build there is still no index, and the next call tries again.
void ensureIndex(const std::string& caller) {
    std::lock_guard lock(buildLock());
    const std::string target = index();
    if (Paths::exists(target)) return;
    // A build that is killed or fails must not leave a half-written index that is trusted forever.
    static std::atomic<unsigned> serial{0};
    // The process id and serial keep builds apart, even those of two processes, which the lock
    // does not cover. The name extends the target's, so the file lies in the same folder and can
    // be moved into place.
    const std::string building = target + ".building-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    auto started = std::chrono::steady_clock::now();
    ProcessResult result = run({"--json", "build"}, caller, building, buildTimeout);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (result.timedOut) {
        FileSystem::remove(building);
        Log::warn(fmt::format("kesp: index build gave no answer within {:g} s \u2014 stopped ({})", buildTimeout, caller));
        return;
    }
    bool isObject = false;
    std::string verdict = verdictOf(result.standardOutput, isObject);
    // The exit status, the JSON object and the file itself must all be there before the temporary
    // file becomes the index.
    if (result.succeeded() && isObject && Paths::exists(building)) {
        if (auto moved = FileSystem::move(building, target); !moved) Log::warn("kesp: index not kept \u2014 " + moved.error());
    } else {
        FileSystem::remove(building);
    }
    Log::info(fmt::format("kesp: built Vorn's index ({}) in {:.1f} s \u2192 {}", verdict, seconds, target));
}

// The tests run from the most specific reason down: a time-out is reported as such before the
// signal and exit status are looked at. Output is kept on a signal or failing status, so a caller
// must read `problem` to tell a partial answer from a full one.
Answer ask(const std::vector<std::string>& words, const std::string& caller) {
    if (!present()) return {"", "kesp is not installed at " + path()};
    ProcessResult result = run(words, caller, index(), runTimeout);
    if (result.timedOut) {
        Log::warn(fmt::format("kesp: no answer within {:g} s \u2014 stopped ({})", runTimeout, caller));
        return {"", fmt::format("kesp gave no answer within {:g} s", runTimeout)};
    }
    if (!result.launched) return {"", "kesp could not start: " + result.error};
    if (result.signal != 0) return {result.standardOutput, fmt::format("kesp ended on signal {}", result.signal)};
    if (result.exitCode != 0) return {result.standardOutput, fmt::format("kesp exited with status {}", result.exitCode)};
    return {result.standardOutput, ""};
}

std::string exec(const std::vector<std::string>& words, const std::string& caller) { return ask(words, caller).output; }

// `ensureIndex` does not check that the tool is there, so `present` is tested first. The find then
// runs against the finished index.
void warmUp() {
    auto started = std::chrono::steady_clock::now();
    if (!present()) return;
    constexpr char caller[] = "vorn-warm";
    ensureIndex(caller);
    (void)exec({"--json", "find", "--", "battery"}, caller);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (seconds > 1.0) Log::info(fmt::format("kesp: index warmed at launch in {:.1f} s", seconds));
}

void warmUpInBackground() {
    // Nothing waits for it: a build is bounded by its own time-out, and the process may end meanwhile.
    std::thread(warmUp).detach();
}

}  // namespace vorn::KespDoor
