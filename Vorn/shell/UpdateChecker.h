#pragma once
// The update feed reader as the update flow uses it: one check fetches and decodes the feed and calls
// back on the main loop with the feed or a readable error. The stand-in (make()) answers every check
// with an error until the feed reader is connected.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "VornCore/Result.h"

namespace vorn {

class UpdateChecker {
public:
    struct Feed {
        std::string version;
        std::string url;
        std::optional<std::string> sha256;
        std::optional<std::string> published;
    };
    using Completion = std::function<void(Result<Feed, std::string>)>;

    virtual ~UpdateChecker() = default;
    static std::unique_ptr<UpdateChecker> make();
    // The feed's address: "version.json" on the update site.
    static std::string feedURL();

    virtual void check(Completion completion) = 0;
    // The running version.
    virtual std::string current() const = 0;
};

}  // namespace vorn
