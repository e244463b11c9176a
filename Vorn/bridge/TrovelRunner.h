#pragma once
// Running the Trovel tool for one project folder: `trovel brief --json` there, off the main thread,
// its output handed back on the main loop. A run that hangs is stopped with everything it started
// after `timeoutSeconds` and answers no output, so the folder does not stay in flight for good.
#include <functional>
#include <string>

namespace vorn::TrovelRunner {

// Seconds a run may take (60; tests shorten it).
double& timeoutSeconds();
void run(const std::string& tool, const std::string& folder, std::function<void(std::string)> done);

}  // namespace vorn::TrovelRunner
