/*
 * Runs a command-line tool to learn whether names are armed and to arm them. A status question is
 * answered from a shared cache while the answer is under 5 s old, otherwise by a run whose status
 * 0 means yes. Arming happens in the background: it runs the tool, drops the cache, asks for the
 * status of each name again and posts the outcome to the main loop.
 */
#include "Vorn/agents/SorletGate.h"

#include <unistd.h>

#include <map>
#include <mutex>

#include <fmt/format.h>
#include <utility>

#include "Platform/core/Background.h"
#include "Platform/core/ChildProcess.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/Paths.h"
#include "Vorn/base/Log.h"
#include "VornCore/agents/SorletGateRules.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::SorletGate {

namespace {

// One answer for a whole name list. `at` is the main loop's clock when the answer came, not when
// the tool was started.
struct Cached {
    bool armed = false;
    double at = 0;
};

// The status answers of the last 5 s. The control socket asks from a thread of its own while the
// tiles ask on the main thread, so the map has a lock of its own; it is never held across a run of
// the tool.
std::mutex& cacheLock() {
    static std::mutex m;
    return m;
}
std::map<std::string, Cached>& cache() {
    static std::map<std::string, Cached> c;
    return c;
}

}  // namespace

std::optional<std::string> path() {
    const std::string home = Paths::home();
    // The order decides which copy wins. A folder can pass the X_OK test too, hence the second
    // check.
    for (const std::string& candidate : {home + "/.local/bin/sorlet", home + "/bin/sorlet",
                                         std::string("/opt/homebrew/bin/sorlet"), std::string("/usr/local/bin/sorlet")})
        if (::access(candidate.c_str(), X_OK) == 0 && !Paths::isDirectory(candidate)) return candidate;
    return std::nullopt;
}

RunResult run(const std::vector<std::string>& arguments, bool viaPTY, double timeoutSeconds) {
    auto tool = path();
    if (!tool) return {127, "sorlet not found"};
    ProcessSpec spec;
    spec.argv = {*tool};
    spec.argv.insert(spec.argv.end(), arguments.begin(), arguments.end());
    spec.timeoutSeconds = timeoutSeconds;
    spec.outputLimit = 1u << 20;
    // A terminal of its own for the tool's prompt: the tool runs on a pseudo-terminal directly, with
    // no shell and no quoting in between.
    if (viaPTY) spec.pseudoTerminal = TerminalSize{};
    auto result = ChildProcess::runSync(spec);
    if (!result.launched) return {126, result.error};
    if (result.timedOut)
        return {124, SorletGateRules::runOutput(result.standardOutput, result.standardError,
                                                fmt::format("sorlet timed out after {:g} s", timeoutSeconds))};
    const std::string output = SorletGateRules::runOutput(result.standardOutput, result.standardError, "");
    // Signal 9 gives 137, as in a shell, so a killed tool cannot be taken for one that exited with
    // 0.
    if (result.signal) return {128 + result.signal, output};
    return {result.exitCode, output};
}

bool armed(const std::vector<std::string>& names) {
    const std::string key = SorletGateRules::cacheKey(names);
    {
        std::lock_guard<std::mutex> hold(cacheLock());
        const double now = RunLoop::main().now();
        if (auto it = cache().find(key); it != cache().end() && now - it->second.at < 5) return it->second.armed;
    }
    // Any other status counts as not armed, including 127 for a tool not found and 124 for a
    // timeout, and that answer is cached as well.
    bool yes = run(SorletGateRules::statusArguments(names), false, kStatusTimeout).status == 0;
    std::lock_guard<std::mutex> hold(cacheLock());
    cache()[key] = {yes, RunLoop::main().now()};
    return yes;
}

void arm(const std::vector<std::string>& names, std::function<void(bool, std::string)> done) {
    auto poster = RunLoop::main().poster();
    Background::run("vorn.sorlet.arm", [names, done = std::move(done), poster]() mutable {
        auto armRun = run(SorletGateRules::armArguments(names), false, kArmTimeout);
        if (SorletGateRules::wantsTerminal(armRun.status, armRun.output))
            armRun = run(SorletGateRules::armArguments(names), true, kArmTimeout);
        // Answers cached before the arming may be out of date now. The checks below call run() and
        // not armed(), so they neither read the cache nor fill it.
        clearCache();
        auto unarmed = [&] {
            std::vector<std::string> out;
            for (const auto& name : names)
                if (run(SorletGateRules::statusArguments({name}), false, kStatusTimeout).status != 0) out.push_back(name);
            return out;
        };
        auto notArmed = unarmed();
        // A run that reports success but leaves names unarmed gets one more try, name by name: of
        // a and b with only b unarmed, only b is armed again.
        if (armRun.status == 0 && !notArmed.empty()) {
            for (const auto& name : notArmed) run(SorletGateRules::armArguments({name}), false, kArmTimeout);
            notArmed = unarmed();
        }
        std::string message = SorletGateRules::armMessage(names, notArmed, armRun.output);
        Log::info("sorlet: " + message + " (arm exit " + std::to_string(armRun.status) + ")");
        // Success rests on the last status check, not on the exit status of the arming run.
        poster.post([done = std::move(done), ok = notArmed.empty(), message] { done(ok, message); });
    });
}

void clearCache() {
    std::lock_guard<std::mutex> hold(cacheLock());
    cache().clear();
}

}  // namespace vorn::SorletGate
