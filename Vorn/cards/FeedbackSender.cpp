/*
 * Turns a report into one JSON POST and the outcome into a completion call. A blank title is
 * refused before any network use, a missing answer becomes an offline error carrying the
 * description, and other answers go to interpretReply.
 */
#include "Vorn/cards/FeedbackSender.h"

#include "Platform/net/URLSession.h"
#include "Vorn/VornVersion.h"

namespace vorn::Feedback {

std::string endpoint() { return kFeedbackEndpoint; }

void send(const Report& report, URLSession& session, Completion completion, const std::string& url) {
    if (report.trimmedTitle().empty()) {
        completion(unexpected(SendError{SendError::Case::emptyTitle, ""}));
        return;
    }
    URLRequest request;
    request.url = url;
    request.method = "POST";
    request.timeoutSeconds = 20;
    request.headers["Content-Type"] = "application/json";
    request.body = report.payload();
    session.dataTask(std::move(request), [completion = std::move(completion)](URLTaskResult result) {
        // With no error set, a reply of status 500 isn't offline: interpretReply judges it.
        if (result.error || !result.response) {
            completion(unexpected(SendError{SendError::Case::offline,
                                            result.error ? result.error->description : std::string("no answer")}));
            return;
        }
        completion(interpretReply(result.response->status, result.response->body));
    });
}

}  // namespace vorn::Feedback
