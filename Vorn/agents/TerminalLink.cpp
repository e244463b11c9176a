#include "Vorn/agents/TerminalLink.h"

#include "Platform/core/SerialQueue.h"
#include "Platform/system/AppleScript.h"

namespace vorn::TerminalLink {

namespace {

SerialQueue& queue() {
    static SerialQueue q("vorn.link.applescript");
    return q;
}

}  // namespace

void run(const std::optional<std::string>& source, std::function<void(std::string)> done) {
    if (!source) {
        done("read-only");
        return;
    }
    // The loop that is main now gets the answer, even when tests install another one later.
    queue().async([source = *source, done = std::move(done), poster = RunLoop::main().poster()]() mutable {
        auto answer = AppleScript::run(source);
        std::string text = answer.text ? *answer.text : answer.error ? *answer.error : std::string("failed");
        poster.post([done = std::move(done), text] { done(text); });
    });
}

void send(const std::string& text, const AgentHost& host, std::function<void(std::string)> done) {
    run(script(host, text), std::move(done));
}

void waitIdle() { queue().waitIdle(); }

}  // namespace vorn::TerminalLink
