// The installer's last step: the swap script written beside the verified bundle and started detached
// with every value as an argument, then the application's ordinary termination on a later turn.
#include <unistd.h>

#include "Platform/core/ChildProcess.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/system/Environment.h"
#include "Vorn/base/Log.h"
#include "Vorn/update/SelfInstaller.h"
#include "VornCore/update/InstallFailure.h"
#include "VornCore/update/SwapScript.h"

namespace vorn {

Result<void, std::string> SelfInstaller::installAndRelaunch(const std::string& newApp) {
    std::string parent = Paths::parent(settings_.bundle);
    if (::access(parent.c_str(), W_OK) != 0)
        return unexpected(InstallFailure::notWritable(parent, settings_.updateHost).message());
    std::string script = Paths::join(Paths::parent(newApp), "swap.sh");
    AtomicWriteOptions options;
    options.mode = 0755;
    if (auto written = writeFileAtomically(script, SwapScript::text(), options); !written) return unexpected(written.error());
    std::string downloadFolder = Paths::parent(Paths::parent(newApp));
    std::vector<std::string> argv{"/bin/sh", script, std::to_string(::getpid()), settings_.bundle, newApp, downloadFolder};
    if (settings_.waitPolls > 0) argv.push_back(std::to_string(settings_.waitPolls));
    auto started = ChildProcess::launchDetached(argv, Environment::all());
    if (!started) return unexpected("the swap script did not start: " + started.error());
    Log::info("update: swapping in " + Paths::fileName(newApp) + " and relaunching");
    // The caller's own work of this turn finishes before the application quits.
    auto terminate = settings_.terminate;
    loop_.post([terminate] {
        if (terminate) terminate();
    });
    return {};
}

}  // namespace vorn
