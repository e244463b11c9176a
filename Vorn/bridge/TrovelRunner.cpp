/*
 * Runs the tool in the given folder and hands its standard output to the callback; a run that
 * timed out gives an empty string, even if it had already printed something.
 */
#include "Vorn/bridge/TrovelRunner.h"

#include "Platform/core/ChildProcess.h"

namespace vorn::TrovelRunner {

double& timeoutSeconds() {
    // Returned by reference, so a new value applies to runs started afterwards.
    static double seconds = 60;
    return seconds;
}

void run(const std::string& tool, const std::string& folder, std::function<void(std::string)> done) {
    ProcessSpec spec;
    spec.argv = {tool, "brief", "--json"};
    spec.workingDirectory = folder;
    spec.timeoutSeconds = timeoutSeconds();
    ChildProcess::run(spec, [done = std::move(done)](ProcessResult result) {
        done(result.timedOut ? std::string() : result.standardOutput);
    });
}

}  // namespace vorn::TrovelRunner
