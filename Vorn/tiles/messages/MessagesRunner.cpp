#include "Vorn/tiles/messages/MessagesRunner.h"

#include <atomic>
#include <memory>

#include "Platform/core/RunningProcess.h"

namespace vorn {

namespace {

std::atomic<size_t> unansweredCalls{0};

// One call's place in the count: given up when its answer reaches the callback, or when the callback
// goes without being called (its loop ended first).
class Unanswered {
public:
    Unanswered() { ++unansweredCalls; }
    ~Unanswered() { answered(); }
    Unanswered(const Unanswered&) = delete;
    Unanswered& operator=(const Unanswered&) = delete;
    void answered() {
        if (open_.exchange(false)) --unansweredCalls;
    }

private:
    std::atomic<bool> open_{true};
};

}  // namespace

size_t MessagesRunner::unanswered() { return unansweredCalls; }

std::vector<std::string> MessagesRunner::argv(const std::vector<std::string>& args) const {
    std::vector<std::string> out = {"/bin/sh", "-c", provider + " \"$@\"", "vorn-messages"};
    out.insert(out.end(), args.begin(), args.end());
    return out;
}

void MessagesRunner::call(const std::vector<std::string>& args, std::optional<std::string> stdinBytes, double timeout,
                          Done done, size_t outputCap) const {
    RunningProcessSpec spec;
    spec.argv = argv(args);
    if (stdinBytes) {
        spec.input = RunningProcessSpec::Input::bytes;
        spec.inputBytes = std::move(*stdinBytes);
    }
    spec.output = RunningProcessSpec::Output::whole;
    spec.timeoutSeconds = timeout;
    spec.outputCap = outputCap;
    RunningProcess::start(std::move(spec), nullptr,
                          [done = std::move(done), call = std::make_shared<Unanswered>()](RunningProcessEnd end) {
        call->answered();
        if (!done) return;
        if (!end.launched) return done(127, {});
        // A run ended for its size reports a failure even when the provider would have exited 0.
        std::int32_t status = end.status;
        if (end.overCap && status == 0) status = 1;
        done(status, std::move(end.output));
    });
}

}  // namespace vorn
