#pragma once
// The plexa messages service as the setup console and the `setup messages` command reach it: where
// it is, the bridge's own Chrome profile and its sign-in, and running one service verb through
// "/bin/sh -c '<line> "$@"' vorn-messages verb…" with a ceiling, its output lines handed on as they
// arrive. Any thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/Result.h"

namespace vorn::SetupService {

// The stored "messages.setupService" line, else the first installed candidate quoted for the shell.
std::optional<std::string> service();
std::vector<std::string> candidates();
// A path as one POSIX shell word: single quotes, an inner quote written '\''.
std::string shellQuoted(const std::string& path);
// The bridge's profile folder (Google Chrome's own profile folder on this system) and whether it has
// been signed in (its "Cookies" file exists).
std::string chromeProfileDir();
bool profileReady();
// What keeps the sign-in from opening now, as the user reads it ("Chrome is not installed — …"):
// Google Chrome missing, or no desktop session to show it on. Nothing when it can open.
std::optional<std::string> signInBlocked();
// Starts Google Chrome in that profile on the account sign-in page (recorded on the simulated desk);
// refused with the words the user reads when nothing was started.
Result<void, std::string> openSignIn();

struct Outcome {
    std::int32_t status = 127;
    std::string output;
};
// Runs the service on the calling thread; the whole process group is ended at the ceiling, and the
// partial output is used. `line` (may be empty) hears each non-empty line, the last one even
// without its line feed.
Outcome callOff(const std::string& service, const std::vector<std::string>& args, double ceiling,
                const std::function<void(const std::string&)>& line);

}  // namespace vorn::SetupService
