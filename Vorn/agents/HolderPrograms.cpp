// Where the application finds the session holder: the terminal holder beside the running program,
// and a lane-capable one, which only a build carrying the holder's mark is.
#include <mutex>

#include "Platform/core/ChildProcess.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/system/Environment.h"
#include "Platform/system/ProcessTable.h"
#include "Platform/system/Processes.h"
#include "Vorn/agents/HolderPrograms.h"
#include "VornCore/agents/HolderEnvironment.h"

namespace vorn {

namespace {

std::string besideProgram() {
    return Paths::join(Paths::parent(ProcessTable::executablePath(Processes::currentID())), "vorn-zire");
}

// The holder beside the program when its bytes carry "quon-hold", read once per process.
const std::optional<std::string>& bundledQuon() {
    static std::once_flag once;
    static std::optional<std::string> path;
    std::call_once(once, [] {
        const std::string candidate = besideProgram();
        auto bytes = readWholeFile(candidate, 256ull << 20);
        if (bytes && bytes->find("quon-hold") != std::string::npos) path = candidate;
    });
    return path;
}

}  // namespace

std::string HolderPrograms::termHolderPath() { return besideProgram(); }

std::optional<std::string> HolderPrograms::laneHolderPath() {
    std::vector<std::string> candidates;
    if (auto env = Environment::value("VORN_LANE_HOLDER")) candidates.push_back(*env);
    if (const auto& bundled = bundledQuon()) candidates.push_back(*bundled);
    candidates.push_back(Paths::home() + "/.cache/vorn/build/bin/quon-hold");
    for (const auto& c : candidates)
        if (Paths::isExecutableFile(c)) return c;
    return std::nullopt;
}

double HolderPrograms::deadline = 10;

HolderPrograms::Run HolderPrograms::run(const std::string& path, const std::vector<std::string>& arguments) {
    ProcessSpec spec;
    spec.argv = {path};
    spec.argv.insert(spec.argv.end(), arguments.begin(), arguments.end());
    spec.environment = HolderEnvironment::terminalSet(Environment::all());
    // The deadline bounds the reading too: a holder that `recover` starts may keep the pipe open,
    // and a verb that ignores SIGTERM must not hold the caller's queue for ever.
    spec.timeoutSeconds = deadline;
    spec.outputLimit = 8u << 20;
    ProcessResult r = ChildProcess::runSync(spec);
    Run out;
    if (!r.launched) return out;
    out.out = std::move(r.standardOutput);
    out.timedOut = r.timedOut;
    out.code = r.signal != 0 ? r.signal : r.exitCode;
    return out;
}

bool HolderPrograms::scratchFolder(const std::string& path) {
    for (const char* prefix : {"/private/tmp/", "/tmp/", "/private/var/folders/", "/var/folders/"})
        if (path.rfind(prefix, 0) == 0) return true;
    const std::string temporary = Paths::temporaryDirectory();
    return !temporary.empty() && path.rfind(temporary, 0) == 0;
}

}  // namespace vorn
