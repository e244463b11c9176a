/*
 * Builds the installer from the running program's own folder, identifier, version and key, and
 * runs command-line tools for it. The factory without arguments fills the settings and hands them
 * to the other one, which takes the session and loop from its caller.
 */
#include "Vorn/update/Installer.h"

#include <cstdlib>

#include "Platform/core/ChildProcess.h"
#include "Platform/core/RunLoop.h"
#include "Platform/net/URLSession.h"
#include "Platform/system/Environment.h"
#include "Platform/ui/Application.h"
#include "Vorn/VornVersion.h"
#include "Vorn/update/SelfInstaller.h"

namespace vorn {

namespace {

std::string hostOf(const std::string& site) {
    size_t start = site.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    size_t end = site.find_first_of("/?#", start);
    return site.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

std::unique_ptr<Installer> Installer::make() {
    Settings s;
    s.bundle = UpdateChecker::installFolder();
    s.bundleIdentifier = kBundleIdentifier;
    s.runningVersion = UpdateChecker::versionOf(s.bundle);
    s.signingKey = UpdateChecker::anchor("VORN_UPDATE_SIGNING_KEY", kUpdateSigningKey);
    s.updateHost = hostOf(UpdateChecker::site());
    s.temporaryFolder = Environment::value("TMPDIR").value_or("/tmp");
    s.terminate = [] { Application::shared().terminate(); };
    return make(std::move(s), URLSession::shared(), RunLoop::main());
}

std::unique_ptr<Installer> Installer::make(Settings settings, URLSession& session, RunLoop& loop) {
    return std::make_unique<SelfInstaller>(std::move(settings), session, loop);
}

Installer::ToolRun Installer::run(const std::string& tool, const std::vector<std::string>& arguments) {
    ProcessSpec spec;
    spec.argv.push_back(tool);
    spec.argv.insert(spec.argv.end(), arguments.begin(), arguments.end());
    spec.timeoutSeconds = 600;
    ProcessResult result = ChildProcess::runSync(spec);
    if (!result.launched) return {127, result.error + "\n"};
    // Follows the shell's convention for killed processes: signal 15 gives 143, and a timeout with
    // no signal recorded counts as signal 9, giving 137.
    int code = result.timedOut || result.signal ? 128 + (result.signal ? result.signal : 9) : result.exitCode;
    return {code, result.standardOutput + result.standardError};
}

}  // namespace vorn
