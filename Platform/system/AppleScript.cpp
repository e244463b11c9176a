/*
 * Records each script and passes it to the installed responder, or answers with an error when
 * there is none; one mutex guards the responder and the history.
 */
#include "Platform/system/AppleScript.h"

#include <mutex>

namespace vorn::AppleScript {

namespace {

std::mutex& lock() {
    static std::mutex m;
    return m;
}
std::function<Answer(const std::string&)>& responder() {
    static std::function<Answer(const std::string&)> r;
    return r;
}
std::vector<std::string>& history() {
    static std::vector<std::string> h;
    return h;
}

}  // namespace

Answer run(const std::string& source) {
    std::function<Answer(const std::string&)> answer;
    {
        std::lock_guard guard(lock());
        history().push_back(source);
        // Copied so that the call below runs without the lock: a responder may then call run or
        // setResponder itself without deadlocking.
        answer = responder();
    }
    if (answer) return answer(source);
    return {std::nullopt, std::string("AppleScript is not available here")};
}

void setResponder(std::function<Answer(const std::string&)> r) {
    std::lock_guard guard(lock());
    responder() = std::move(r);
}

std::vector<std::string> scriptsRun() {
    std::lock_guard guard(lock());
    return history();
}

void reset() {
    std::lock_guard guard(lock());
    responder() = nullptr;
    history().clear();
}

}  // namespace vorn::AppleScript
