/*
 * Passes a load's response, data and outcome to the receiver's callbacks until the task finishes,
 * fails or is stopped; after that, every further report is dropped.
 */
#include "Platform/web/URLSchemeTask.h"

#include <atomic>

namespace vorn {

namespace {
// Atomic, so tasks created on different threads still get distinct identities.
std::atomic<uint64_t> nextIdentity{1};
}

URLSchemeTask::URLSchemeTask(std::string url, Receiver receiver)
    : url_(std::move(url)), identity_(nextIdentity++), receiver_(std::move(receiver)) {}

void URLSchemeTask::didReceiveResponse(int status, const Headers& headers) {
    if (stopped_ || finished_) return;
    if (receiver_.response) receiver_.response(status, headers);
}

void URLSchemeTask::didReceiveData(const std::string& piece) {
    if (stopped_ || finished_) return;
    if (receiver_.data) receiver_.data(piece);
}

void URLSchemeTask::didFinish() {
    if (stopped_ || finished_) return;
    finished_ = true;
    // The receiver may let go of this task.
    if (auto finish = std::move(receiver_.finish)) finish();
}

void URLSchemeTask::didFail(const std::string& error) {
    if (stopped_ || finished_) return;
    // Set before the callback runs, so a report made from inside it is ignored.
    finished_ = true;
    if (auto fail = std::move(receiver_.fail)) fail(error);
}

void URLSchemeTask::stop() {
    stopped_ = true;
    // Releases the callbacks and whatever they captured; neither finish nor fail is called.
    receiver_ = {};
}

}  // namespace vorn
