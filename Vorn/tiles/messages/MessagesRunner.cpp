#include "Vorn/tiles/messages/MessagesRunner.h"

#include "Platform/core/RunningProcess.h"

namespace vorn {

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
    RunningProcess::start(std::move(spec), nullptr, [done = std::move(done)](RunningProcessEnd end) {
        if (!done) return;
        if (!end.launched) return done(127, {});
        // A run ended for its size reports a failure even when the provider would have exited 0.
        std::int32_t status = end.status;
        if (end.overCap && status == 0) status = 1;
        done(status, std::move(end.output));
    });
}

}  // namespace vorn
