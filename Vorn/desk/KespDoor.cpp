#include "Vorn/desk/KespDoor.h"

#include "Platform/core/ChildProcess.h"
#include "Platform/files/Paths.h"
#include "Platform/system/Environment.h"
#include "Vorn/shell/Log.h"

namespace vorn::KespDoor {

namespace {

ProcessResult run(std::vector<std::string> words, const std::string& caller) {
    ProcessSpec spec;
    spec.argv.push_back(path());
    for (auto& w : words) spec.argv.push_back(std::move(w));
    spec.extraEnvironment["KESP_CALLER"] = caller;
    spec.timeoutSeconds = runTimeout;
    spec.outputLimit = 1u << 20;
    ProcessResult result = ChildProcess::runSync(spec);
    if (result.timedOut) Log::warn("kesp: no answer within " + std::to_string(int(runTimeout)) + " s (" + caller + ")");
    return result;
}

}  // namespace

std::string path() {
    if (auto env = Environment::value("VORN_KESP"); env && !env->empty()) return *env;
    return Paths::join(Paths::parent(Paths::programFolder()), "Helpers/kesp");
}

bool present() { return Paths::isExecutableFile(path()); }

void ensureIndex(const std::string& caller) {
    if (present()) run({"index", "--if-stale"}, caller);
}

std::string exec(const std::vector<std::string>& words, const std::string& caller) {
    if (!present()) return "";
    ProcessResult result = run(words, caller);
    if (!result.launched || result.timedOut || result.signal != 0) return "";
    return result.standardOutput;
}

}  // namespace vorn::KespDoor
