/*
 * Turns each request to read, type into or close an agent's terminal tab into either a list of
 * command lines or an AppleScript, and passes one answer string to the caller's callback. Command
 * lines win when the host has any; they wait in a queue on the main loop's side and run step by
 * step as child processes. Scripts go to a serial queue of their own and post their answer back.
 * The two queues are independent, so order holds within each but not between them.
 */
#include "Vorn/agents/TerminalLink.h"

#include <deque>
#include <memory>

#include "Platform/core/ChildProcess.h"
#include "Platform/core/SerialQueue.h"
#include "Platform/system/AppleScript.h"
#include "VornCore/agents/TerminalCommands.h"

namespace vorn::TerminalLink {

namespace {

// Every remote-control operation ends within this, however many command lines it has.
constexpr double kDeadline = 8.0;

SerialQueue& queue() {
    static SerialQueue q("vorn.link.applescript");
    return q;
}

// One operation of remote control: its command lines, run one after another.
struct Operation {
    AgentHost host;
    TerminalCommands::Operation what;
    TerminalCommands::Steps steps;
    std::function<void(std::string)> done;
    size_t next = 0;
    double startedAt = 0;
};

// Operations run one at a time in the order asked, so the lines typed by two sends never mix.
struct CommandQueue {
    std::deque<std::shared_ptr<Operation>> waiting;
    bool busy = false;
};

CommandQueue& commands() {
    static CommandQueue q;
    return q;
}

void startNext();

void finish(const std::shared_ptr<Operation>& op, const std::string& answer) {
    // Cleared before the callback, which may itself ask for another operation: that request then
    // starts the front of the queue, and the startNext below finds it busy and returns.
    commands().busy = false;
    op->done(answer);
    startNext();
}

void runStep(const std::shared_ptr<Operation>& op) {
    const auto& step = op->steps[op->next];
    ProcessSpec spec;
    spec.argv = step.argv;
    spec.standardInput = step.input;
    spec.extraEnvironment = step.environment;
    // Each step gets only what is left of the operation's deadline, pauses included: if 3 s have
    // passed, the next step may take 5 s. The floor of 0.1 keeps the timeout positive once the
    // time is used up.
    spec.timeoutSeconds = std::max(0.1, kDeadline - (RunLoop::main().now() - op->startedAt));
    spec.outputLimit = 4u << 20;
    ChildProcess::run(spec, [op](ProcessResult result) {
        // A child ended by a signal is reported as -1, so its exit code can't be read as success.
        TerminalCommands::Outcome outcome{result.launched, result.timedOut, result.signal ? -1 : result.exitCode,
                                          std::move(result.standardOutput)};
        // Advances first, so the pause read below belongs to the coming step. A failed step skips
        // the rest, and only the last step run shapes the answer.
        const bool last = ++op->next == op->steps.size();
        if (last || !result.succeeded()) return finish(op, TerminalCommands::answer(op->host, op->what, outcome));
        const double pause = op->steps[op->next].pauseBefore;
        if (pause <= 0) return runStep(op);
        RunLoop::main().after(pause, [op] { runStep(op); });
    });
}

void startNext() {
    auto& q = commands();
    if (q.busy || q.waiting.empty()) return;
    auto op = q.waiting.front();
    q.waiting.pop_front();
    q.busy = true;
    // Taken when the operation leaves the queue, so time spent waiting behind others doesn't count
    // against its deadline.
    op->startedAt = RunLoop::main().now();
    runStep(op);
}

// Runs the operation's command lines when the host has remote control, else its script.
void operate(const AgentHost& host, TerminalCommands::Operation what,
             const std::optional<TerminalCommands::Steps>& steps, const std::optional<std::string>& script,
             std::function<void(std::string)> done) {
    // Past this check there is at least one step, which runStep relies on when it indexes the
    // list.
    if (!steps || steps->empty()) return run(script, std::move(done));
    auto op = std::make_shared<Operation>();
    op->host = host;
    op->what = what;
    op->steps = *steps;
    op->done = std::move(done);
    commands().waiting.push_back(op);
    startNext();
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

void screen(const AgentHost& host, std::function<void(std::string)> done) {
    operate(host, TerminalCommands::Operation::screen, TerminalCommands::screen(host), screenScript(host),
            std::move(done));
}

void send(const std::string& text, const AgentHost& host, std::function<void(std::string)> done) {
    operate(host, TerminalCommands::Operation::line, TerminalCommands::line(host, text), script(host, text),
            std::move(done));
}

void keys(const AgentHost& host, const std::vector<uint8_t>& bytes, std::function<void(std::string)> done) {
    operate(host, TerminalCommands::Operation::keys, TerminalCommands::keys(host, bytes), keysScript(host, bytes),
            std::move(done));
}

void close(const AgentHost& host, std::function<void(std::string)> done) {
    operate(host, TerminalCommands::Operation::close, TerminalCommands::close(host), closeScript(host),
            std::move(done));
}

// Covers the script queue only, not operations run as command lines; a script's answer may still
// be waiting on the main loop afterwards.
void waitIdle() { queue().waitIdle(); }

}  // namespace vorn::TerminalLink
