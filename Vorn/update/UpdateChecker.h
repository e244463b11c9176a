#pragma once
// The update check: one request for the feed "version.json" on the update site (caches ignored,
// 15 s), decoded into a Feed; the completion runs once on the main loop with the feed or the error's
// readable description. It neither compares versions nor installs: the application delegate does.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "VornCore/Result.h"
#include "VornCore/update/UpdateFeed.h"

namespace vorn {

class RunLoop;
class URLSession;

class UpdateChecker {
public:
    using Feed = UpdateFeed::Feed;
    using Completion = std::function<void(Result<Feed, std::string>)>;

    virtual ~UpdateChecker() = default;
    // The checker of the update site, on the shared session and the main loop.
    static std::unique_ptr<UpdateChecker> make();
    // A checker of any feed address (tests point it at a loopback server).
    static std::unique_ptr<UpdateChecker> make(std::string feedURL, URLSession& session, RunLoop& loop,
                                               std::string installFolder, double timeoutSeconds = 15);
    // A setting of the update trust anchor: the build's own (`built`), or in a test build the
    // environment's `name` when it is set. A release build never reads the environment for it.
    static std::string anchor(const std::string& name, const std::string& built);
    // The update site (the anchor's `VORN_UPDATE_SITE`), ending in "/".
    static std::string site();
    // The feed's address: "version.json" on the update site.
    static std::string feedURL();
    // The running version: "CFBundleShortVersionString" of the install folder's Info.json when it is
    // a text, else "0".
    static std::string versionOf(const std::string& installFolder);
    // The install folder: the folder above the program's own.
    static std::string installFolder();

    virtual void check(Completion completion) = 0;
    virtual std::string current() const = 0;

    // The description of a reply that is no feed.
    static constexpr const char* cannotParse = "cannot parse response";
};

}  // namespace vorn
