/*
 * Finds the messages service, opens the sign-in in the bridge's Chrome profile, and runs service
 * verbs. The string from service() is shell text, not a plain path, and callOff splices it into a
 * shell command as it stands. callOff blocks its thread until the process has ended, so it belongs
 * off the main thread.
 */
#include "Vorn/setup/SetupService.h"

#include <unistd.h>

#include <filesystem>

#include "Platform/core/RunLoop.h"
#include "Platform/core/RunningProcess.h"
#include "Platform/files/Paths.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/ui/URLOpener.h"
#include "VornCore/messages/MessagesSetup.h"

namespace vorn::SetupService {

std::vector<std::string> candidates() {
    return {Paths::home() + "/.plexa/bin/plexa", "/opt/homebrew/bin/plexa", "/usr/local/bin/plexa"};
}

// Closes the quote, adds an escaped one and opens it again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& path) {
    std::string out = "'";
    for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::optional<std::string> service() {
    // A stored line wins over the candidates and is passed on unquoted, so it may hold a command
    // with arguments.
    if (auto stored = UserDefaults::standard().string("messages.setupService")) return *stored;
    for (const auto& path : candidates()) {
        std::error_code ec;
        // The regular-file test is needed besides X_OK, since a directory can pass that one too.
        // The error code keeps an unreadable path from throwing; it just counts as no match.
        if (std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0) return shellQuoted(path);
    }
    return std::nullopt;
}

std::string chromeProfileDir() { return Paths::home() + "/.config/google-chrome/" + std::string(MessagesSetup::chromeProfile); }

bool profileReady() {
    std::error_code ec;
    return std::filesystem::exists(chromeProfileDir() + "/Cookies", ec);
}

namespace {
constexpr char kChrome[] = "google-chrome";
constexpr char kNotInstalled[] = "Chrome is not installed \u2014 install Google Chrome, then sign in again";
constexpr char kNoDesktop[] =
    "Chrome was not opened \u2014 there is no desktop session to show it on (DISPLAY and WAYLAND_DISPLAY are unset)";
constexpr char kNotStarted[] = "Chrome could not be started \u2014 the log says why";
}  // namespace

std::optional<std::string> signInBlocked() {
    if (URLOpener::findProgram(kChrome).empty()) return std::string(kNotInstalled);
    if (!URLOpener::canShow()) return std::string(kNoDesktop);
    return std::nullopt;
}

Result<void, std::string> openSignIn() {
    // The profile name is the one chromeProfileDir ends in, so profileReady looks at the folder
    // this sign-in fills.
    switch (URLOpener::openWith({kChrome, std::string("--profile-directory=") + std::string(MessagesSetup::chromeProfile),
                                 "https://accounts.google.com/"})) {
        case URLOpener::Outcome::started: return {};
        case URLOpener::Outcome::notInstalled: return unexpected(std::string(kNotInstalled));
        case URLOpener::Outcome::noDesktop: return unexpected(std::string(kNoDesktop));
        case URLOpener::Outcome::failed: break;
    }
    return unexpected(std::string(kNotStarted));
}

Outcome callOff(const std::string& service, const std::vector<std::string>& args, double ceiling,
                const std::function<void(const std::string&)>& line) {
    // A loop of this thread's own: the run, its lines and its end stay here, so a caller that gave up
    // waiting leaves nothing behind that could report later.
    RunLoop loop;
    RunningProcessSpec spec;
    // The word after the script becomes $0, and the arguments reach "$@" as separate words, so one
    // containing spaces stays whole and is never parsed as shell text.
    spec.argv = {"/bin/sh", "-c", service + " \"$@\"", "vorn-messages"};
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    spec.output = RunningProcessSpec::Output::lines;
    spec.outputCap = 16u << 20;
    spec.timeoutSeconds = ceiling;
    Outcome out;
    bool ended = false;
    // The handlers capture locals by reference, which holds only because the loop below does not
    // return before the end has been heard.
    RunningProcess::start(
        std::move(spec),
        [&](std::string text) {
            out.output += text + "\n";
            if (!text.empty() && line) line(text);
        },
        [&](RunningProcessEnd end) {
            ended = true;
            // 127 is the shell's own status for a command not found, so a failed launch reads the
            // same as a missing service.
            out.status = end.launched ? end.status : 127;
        },
        loop);
    while (!ended) loop.runOnce(0.25);
    return out;
}

}  // namespace vorn::SetupService
