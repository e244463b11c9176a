/*
 * Runs the helper program for one verb, waits for it, and turns the process result into a
 * completed run or a sentence saying why it failed. Path and time-out are fixed at construction
 * and shared by all runs.
 */
#include "Vorn/agents/AgentHelper.h"

#include <unistd.h>

#include "Platform/core/ChildProcess.h"
#include "Platform/files/Paths.h"
#include "Platform/system/Environment.h"

namespace vorn {

namespace {

// to_string writes six decimals, so 20 arrives as "20.000000" and leaves as "20", and 2.5 leaves
// as "2.5". Stopping at the point protects the zeros of the whole part.
std::string fmtSeconds(double s) {
    std::string text = std::to_string(s);
    while (text.find('.') != std::string::npos && (text.back() == '0' || text.back() == '.')) {
        bool dot = text.back() == '.';
        text.pop_back();
        if (dot) break;
    }
    return text;
}

}  // namespace

AgentHelper::AgentHelper(std::string path, double timeoutSeconds)
    : path_(path.empty() ? defaultPath() : std::move(path)), timeout_(timeoutSeconds) {}

std::string AgentHelper::defaultPath() {
    if (auto env = Environment::value("VORN_AGENT_HELPER"); env && !env->empty()) return *env;
    return Paths::join(Paths::parent(Paths::programFolder()), "Helpers/vorn");
}

AgentSupport::HelperRun AgentHelper::run(const std::string& verb) const {
    AgentSupport::HelperRun out;
    ProcessSpec spec;
    spec.argv = {path_, "agents", verb, "--json"};
    spec.timeoutSeconds = timeout_;
    spec.outputLimit = 1u << 20;
    ProcessResult r = ChildProcess::runSync(spec);
    if (!r.launched) {
        out.failure = "the helper cannot be started: " + r.error;
        return out;
    }
    if (r.timedOut) {
        out.failure = "the helper did not answer within " + fmtSeconds(timeout_) + " s";
        return out;
    }
    // Taken before the signal and exit code are tested, so a failed run still carries what it
    // printed.
    out.output = std::move(r.standardOutput);
    if (r.signal != 0) {
        out.failure = "the helper ended on signal " + std::to_string(r.signal);
        return out;
    }
    if (r.exitCode != 0) {
        out.failure = "the helper exited " + std::to_string(r.exitCode);
        return out;
    }
    out.completed = true;
    return out;
}

}  // namespace vorn
