#pragma once
// The self-installer: the feed's archive downloaded to a file (hashed as it arrives, checked against
// the feed's SHA-256), unpacked with unsafe entries refused, the bundle inside verified (its signed
// manifest under the maker's Ed25519 key, then its identifier, version and program for this
// machine, then its ticket), and finally the swap script started detached before the application
// quits. Nothing is installed unless every check passes; failures are the messages users see.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Vorn/update/UpdateChecker.h"
#include "VornCore/Result.h"

namespace vorn {

class RunLoop;
class URLSession;

class Installer {
public:
    struct Settings {
        std::string bundle;            // the running install folder
        std::string bundleIdentifier;  // the running bundle's identifier
        std::string runningVersion;
        std::string signingKey;        // the maker's Ed25519 public key, hex
        std::string updateHost;        // named by the not-writable message
        std::string temporaryFolder;   // where "vorn-update-<UUID>" folders are made
        double downloadTimeout = 120;
        int waitPolls = 0;             // the swap script's wait limit in 0.2 s steps (0: its default)
        std::function<void()> terminate;  // the application's ordinary termination
    };
    // A tool's exit status and its standard output and error joined.
    struct ToolRun {
        int code = 0;
        std::string out;
    };

    virtual ~Installer() = default;
    // The program's installer: this install folder, the build's identifier and key, the shared session.
    static std::unique_ptr<Installer> make();
    static std::unique_ptr<Installer> make(Settings settings, URLSession& session, RunLoop& loop);

    // Fetches the feed's archive (caches ignored) into a new download folder; the archive's path or
    // the failure's message, on the main loop.
    virtual void download(const UpdateChecker::Feed& feed, std::function<void(Result<std::string, std::string>)> done) = 0;
    // Off the main thread: unpacks and verifies; the new bundle's path or the failure's message.
    virtual Result<std::string, std::string> verify(const std::string& zip) = 0;
    // Main thread: writes and starts the swap script, then asks the application to terminate.
    virtual Result<void, std::string> installAndRelaunch(const std::string& newApp) = 0;

    // Runs a tool to its end; 127 and the start error when it cannot be started.
    static ToolRun run(const std::string& tool, const std::vector<std::string>& arguments);
};

}  // namespace vorn
