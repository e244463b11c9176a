#pragma once
// The Claude plan limits as the usage endpoint reports them: the access token taken from the stored
// credential, the failure texts of the keychain tool and the endpoint, and the reply turned into
// percentage windows.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/Result.h"
#include "VornCore/usage/AIUsage.h"

namespace vorn::ClaudeLive {

inline constexpr std::string_view sourceNote = "live from Anthropic \u00b7 real plan limits";
inline constexpr std::string_view rejected = "token rejected (401) \u2014 run `claude` once to refresh it";

// The token in a credential: a JSON object's first non-empty text along claudeAiOauth.accessToken,
// accessToken, access_token, token; else the trimmed text itself. Refusals carry the failure text.
Result<std::string, std::string> token(std::string_view credential);
// The failure of the keychain tool's exit status (none for 0).
std::optional<std::string> securityFailure(int exitStatus);
// The failure of a non-200 answer: the 401 text, or "usage endpoint returned <status>".
std::string statusFailure(int status);

struct Reading {
    std::vector<AIUsage::Window> windows;  // empty: failure, and `note` says why
    std::string note;
};
// The windows of a 200 answer's body ("unreadable response" when it is not a JSON object).
Reading windows(std::string_view body);

}  // namespace vorn::ClaudeLive
