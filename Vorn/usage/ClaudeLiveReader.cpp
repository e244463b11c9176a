/*
 * Gets the plan limits from the usage endpoint with a token taken from the keychain tool.
 * liveWindows() drives it: token() supplies the cached or freshly read token, fetch() makes one
 * blocking request, and a 401 leads to at most one more. Failures travel as text and end up as the
 * note of an empty reading. The cached token has no lock, so calls must stay on one thread at a
 * time.
 */
#include "Vorn/usage/ClaudeLiveReader.h"

#include "Platform/core/ChildProcess.h"
#include "Platform/net/URLSession.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

Result<std::string, std::string> ClaudeLiveReader::readCredential() const {
    ProcessSpec spec;
    spec.argv = {sources_.securityTool, "find-generic-password", "-s", "Claude Code-credentials", "-w"};
    spec.timeoutSeconds = sources_.keychainTimeout;
    spec.outputLimit = 1u << 20;
    ProcessResult result = ChildProcess::runSync(spec);
    if (!result.launched) return tl::unexpected("could not run " + sources_.securityTool);
    if (result.timedOut) return tl::unexpected(std::string("Keychain read timed out"));
    // A tool killed by a signal is reported the way a shell would: signal 9 gives exit 137.
    if (result.signal != 0) return tl::unexpected(std::string("Keychain read failed (security exit ") +
                                                  std::to_string(128 + result.signal) + ")");
    if (auto failure = ClaudeLive::securityFailure(result.exitCode)) return tl::unexpected(*failure);
    if (!UnicodeText::isValidUtf8(result.standardOutput)) return tl::unexpected(std::string("empty Keychain read"));
    return result.standardOutput;
}

Result<std::string, std::string> ClaudeLiveReader::token() {
    if (cachedToken_) return *cachedToken_;
    auto credential = readCredential();
    if (!credential) return tl::unexpected(credential.error());
    auto found = ClaudeLive::token(*credential);
    // Only a success is cached, so after a failure the next call asks the keychain again.
    if (found) cachedToken_ = *found;
    return found;
}

ClaudeLiveReader::Answer ClaudeLiveReader::fetch(const std::string& token) const {
    URLRequest request;
    request.url = sources_.liveEndpoint;
    request.timeoutSeconds = sources_.requestTimeout;
    request.headers = {{"Authorization", "Bearer " + token},
                       {"anthropic-beta", "oauth-2025-04-20"},
                       {"User-Agent", "claude-cli/2.1"}};
    // Performed on this (the collection's) thread: the answer is this request's own, so a late one
    // can never land in the next request's result.
    URLTaskResult result = URLSession::shared().perform(request);
    // The body is set for status 200 alone, and liveWindows() takes its presence as success. A
    // transport failure leaves the status at 0, so it never triggers the retry meant for 401.
    Answer answer;
    if (result.error) {
        answer.failure = result.error->description;
        return answer;
    }
    if (!result.response) {
        answer.failure = "no response";
        return answer;
    }
    answer.status = result.response->status;
    if (answer.status == 200) answer.body = result.response->body;
    else answer.failure = ClaudeLive::statusFailure(answer.status);
    return answer;
}

ClaudeLive::Reading ClaudeLiveReader::liveWindows() {
    auto first = token();
    if (!first) return {{}, first.error().empty() ? std::string("no Claude Code credential") : first.error()};
    Answer answer = fetch(*first);
    if (answer.status == 401) {
        // The cache must be emptied first, or token() would return the rejected token again.
        cachedToken_.reset();
        auto fresh = token();
        bool replaced = false;
        // An unchanged token would only be rejected again, so no second request is made.
        if (fresh && *fresh != *first) {
            Answer again = fetch(*fresh);
            if (again.status != 401) {
                answer = again;
                replaced = true;
            } else {
                answer = again;
            }
        }
        // The new token stays cached unless it too got a 401; a 500, for instance, says nothing
        // against it.
        if (!replaced) cachedToken_.reset();
    }
    if (!answer.body) return {{}, answer.failure.value_or("no response")};
    return ClaudeLive::windows(*answer.body);
}

}  // namespace vorn
