#pragma once
// The live Claude plan limits: the access token from the keychain tool (kept between collections
// until the endpoint rejects it), one request to the usage endpoint, and one retry with a fresh token
// after a 401. Runs on the usage service's queue and blocks it while it waits; the token never
// reaches a log.
#include <optional>
#include <string>

#include "Vorn/usage/UsageSources.h"
#include "VornCore/Result.h"
#include "VornCore/usage/ClaudeLive.h"

namespace vorn {

class ClaudeLiveReader {
public:
    struct Answer {
        std::optional<std::string> body;  // the 200 answer's body
        int status = 0;
        std::optional<std::string> failure;
    };

    explicit ClaudeLiveReader(UsageSources sources) : sources_(std::move(sources)) {}

    // The raw credential text, or the failure text of the keychain tool.
    Result<std::string, std::string> readCredential() const;
    // The cached token, else the keychain's (then cached).
    Result<std::string, std::string> token();
    Answer fetch(const std::string& token) const;
    // The windows (empty with the failure text as note on failure).
    ClaudeLive::Reading liveWindows();
    void forgetToken() { cachedToken_.reset(); }
    bool hasCachedToken() const { return cachedToken_.has_value(); }

private:
    UsageSources sources_;
    std::optional<std::string> cachedToken_;
};

}  // namespace vorn
