#pragma once
// Sends a feedback report to the feedback service: one JSON POST with a 20 s time-out. The
// completion is called exactly once: at once on the caller's thread for a report without a title,
// otherwise on the session's queue (never the main thread; callers post to the main loop).
#include <functional>
#include <string>

#include "VornCore/Result.h"
#include "VornCore/shell/Feedback.h"

namespace vorn {

class URLSession;

namespace Feedback {

using Completion = std::function<void(Result<std::string, SendError>)>;

// The build's feedback endpoint (scheme https, path "/issue").
std::string endpoint();
void send(const Report& report, URLSession& session, Completion completion, const std::string& url = endpoint());

}  // namespace Feedback
}  // namespace vorn
