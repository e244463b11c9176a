/*
 * Asks the update site for its feed and reads the running version from the install folder. check()
 * hands the request to the session, whose reply is posted to the run loop; decoding and the
 * completion both run there. The feed's address is built in steps: anchor() picks the site, site()
 * ends it in a slash and feedURL() adds the file name.
 */
#include "Vorn/update/UpdateChecker.h"

#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/net/URLSession.h"
#include "Platform/system/Environment.h"
#include "Vorn/VornUpdateAnchor.h"
#include "Vorn/VornVersion.h"
#include "VornCore/update/BundleAssessment.h"

namespace vorn {

namespace {

class FeedChecker final : public UpdateChecker {
public:
    FeedChecker(std::string url, URLSession& session, RunLoop& loop, std::string folder, double timeout)
        : url_(std::move(url)), session_(session), loop_(loop), folder_(std::move(folder)), timeout_(timeout) {}

    void check(Completion completion) override {
        URLRequest request;
        request.url = url_;
        request.ignoreCache = true;
        request.timeoutSeconds = timeout_;
        // The callbacks hold the poster and the completion by value and not the checker, so the
        // checker may go away while a request is in flight.
        auto poster = loop_.poster();
        session_.dataTask(std::move(request), [poster, completion](URLTaskResult result) {
            poster.post([completion, result = std::move(result)] {
                // The status is not looked at: an error page fails because it is no feed.
                if (!result.response) {
                    // A failed transfer passes on its own description; a reply with neither
                    // response nor error falls back to the text used for an unreadable feed.
                    completion(unexpected(result.error ? result.error->description : std::string(cannotParse)));
                    return;
                }
                auto feed = UpdateFeed::decode(result.response->body);
                if (!feed) {
                    completion(unexpected(std::string(cannotParse)));
                    return;
                }
                completion(std::move(*feed));
            });
        });
    }

    std::string current() const override { return versionOf(folder_); }

private:
    std::string url_;
    URLSession& session_;
    RunLoop& loop_;
    std::string folder_;
    double timeout_;
};

}  // namespace

std::unique_ptr<UpdateChecker> UpdateChecker::make() {
    return make(feedURL(), URLSession::shared(), RunLoop::main(), installFolder());
}

std::unique_ptr<UpdateChecker> UpdateChecker::make(std::string url, URLSession& session, RunLoop& loop,
                                                   std::string folder, double timeoutSeconds) {
    return std::make_unique<FeedChecker>(std::move(url), session, loop, std::move(folder), timeoutSeconds);
}

std::string UpdateChecker::anchor(const std::string& name, const std::string& built) {
    if constexpr (!kUpdateAnchorFromEnvironment) return built;
    return Environment::value(name).value_or(built);
}

std::string UpdateChecker::site() {
    std::string site = anchor("VORN_UPDATE_SITE", kUpdateSite);
    // The empty test must come first, since back() on an empty string is undefined. A site already
    // ending in a slash gets no second one.
    if (site.empty() || site.back() != '/') site += '/';
    return site;
}

std::string UpdateChecker::feedURL() { return site() + "version.json"; }

std::string UpdateChecker::installFolder() { return Paths::parent(Paths::programFolder()); }

// A file that cannot be read and one without a version text both give "0", so callers get a text
// either way. The read is limited to 1,048,576 bytes.
std::string UpdateChecker::versionOf(const std::string& folder) {
    auto text = readWholeFile(Paths::join(folder, "Info.json"), 1u << 20);
    if (!text) return "0";
    return BundleAssessment::readInfo(*text).version.value_or("0");
}

}  // namespace vorn
