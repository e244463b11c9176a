/*
 * Ends an agent session by sending "/exit" to the place it runs in, then watching its process from
 * main loop timers. confirm just asks the question; run sends the text and schedules check, which
 * repeats each half second until the process is gone or 10 seconds have been counted. finish then
 * cleans up the tab or holder and reports. One shared Run carries the state and is kept alive by
 * the pending timer or callback that holds it. The completion callback gets true only when the
 * process was found gone.
 */
#include "Vorn/agents/SessionEnd.h"

#include <signal.h>

#include <cmath>
#include <memory>
#include <optional>

#include "Platform/core/RunLoop.h"
#include "Platform/system/ProcessTable.h"
#include "Platform/ui/Alert.h"
#include "Platform/ui/Application.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/Pid.h"
#include "Vorn/agents/TerminalLink.h"
#include "Vorn/base/Log.h"

namespace vorn::SessionEnd {

namespace {

struct Run {
    std::string name;
    int64_t pid = 0;
    AgentHost host;
    bool ask = false;
    Callbacks callbacks;
    double elapsed = 0;  // counts checks (0.5 each), not wall time
    // A pid can be reused by a new process; together with the start time it names one process.
    // Empty when the facts could not be read, and then alive goes by the pid alone.
    std::optional<uint64_t> startTime;

    // Still the process the run started with.
    bool alive() const {
        if (!Pid::alive(pid)) return false;
        auto facts = ProcessTable::facts(static_cast<pid_t>(pid));
        // An ended process whose parent has not reaped it yet is gone for this purpose.
        if (facts && facts->zombie) return false;
        if (!startTime) return true;
        // With a known start time, missing facts count as gone.
        return facts && facts->startTime == *startTime;
    }
    void logFinish(bool forced, bool gone, const std::string& tab) const {
        Log::info("end: " + name + " (pid " + std::to_string(pid) + ") — " + (forced ? "forced" : "/exit") +
                  ", claude " + (gone ? "gone" : "STILL ALIVE") + ", tab: " + tab);
    }
};

void finish(const std::shared_ptr<Run>& run, bool forced) {
    // Checked again because a SIGTERM may have been ignored. The tab or holder is removed only
    // once the process is gone.
    if (run->alive()) {
        run->logFinish(forced, false, "left open");
        run->callbacks.status(run->name + " STILL RUNNING");
        run->callbacks.completion(false);
        return;
    }
    switch (run->host.kind) {
    case AgentHost::Kind::holder:
        run->callbacks.endHolder(run->host.text);
        run->logFinish(forced, true, "holder removed");
        break;
    case AgentHost::Kind::terminal:
    case AgentHost::Kind::iterm:
    case AgentHost::Kind::tmux:
    case AgentHost::Kind::kitty:
    case AgentHost::Kind::wezterm:
        TerminalLink::close(run->host, [run, forced](std::string tab) {
            run->logFinish(forced, true, tab);
            run->callbacks.status("ENDED " + run->name);
            run->callbacks.completion(true);
        });
        // The callback above reports the end once the tab is dealt with; going on to the lines
        // below would report it twice.
        return;
    case AgentHost::Kind::other:
        run->logFinish(forced, true, "n/a");
        break;
    }
    run->callbacks.status("ENDED " + run->name);
    run->callbacks.completion(true);
}

void check(const std::shared_ptr<Run>& run) {
    run->elapsed += 0.5;
    if (!run->alive()) return finish(run, false);
    double sinceFirst = run->elapsed - 1.0;
    // Calls exitMenu at 1.0, 2.5, 4.0 and so on up to 10.0. Comparing with 0 is exact, because
    // multiples of 0.5 have no rounding error in a double.
    if (run->callbacks.exitMenu && sinceFirst >= 0 && std::fmod(sinceFirst, 1.5) == 0) run->callbacks.exitMenu();
    // The 20th check reaches 10 and goes past this.
    if (run->elapsed < 10) {
        RunLoop::main().after(0.5, [run] { check(run); });
        return;
    }
    if (!run->ask) {
        Log::warn("end: " + run->name + " did not exit in 10 s — left running (no force without a person)");
        run->callbacks.status(run->name + " DIDN'T EXIT · LEFT RUNNING");
        run->callbacks.completion(false);
        return;
    }
    Alert alert;
    alert.alertStyle = AlertStyle::warning;
    alert.messageText = run->name + " didn't exit";
    alert.informativeText = "It is still running 10 seconds after /exit. Force it to end (SIGTERM), or leave it running?";
    alert.addButton("Force End");
    alert.addButton("Leave Running");
    // Anything but the first button, however the alert was dismissed, leaves the process running.
    if (alert.runModal() != ModalResponseValue::alertFirstButtonReturn) {
        run->callbacks.status(run->name + " LEFT RUNNING");
        run->callbacks.completion(false);
        return;
    }
    // The alert may have stood for any length of time: signal only the process the run began with.
    if (run->alive()) Pid::signal(run->pid, SIGTERM);
    // Gives the process 1.5 s to act on the signal; finish then reports whichever state it finds,
    // and no stronger signal follows.
    RunLoop::main().after(1.5, [run] { finish(run, true); });
}

// What ending does to the place the agent runs in, as the question says it.
std::string hostText(const AgentHost& host) {
    switch (host.kind) {
        case AgentHost::Kind::holder:
            return LaneLink::isLane(host.text) ? "\u2014 a structured session: its holder stops the agent"
                                               : "and removes its VORN\u00B7TERM session";
        case AgentHost::Kind::terminal: return "and closes its Terminal window (if it is the only tab)";
        case AgentHost::Kind::iterm: return "and closes its iTerm2 tab";
        case AgentHost::Kind::tmux: return "and closes its tmux pane";
        case AgentHost::Kind::kitty: return "and closes its kitty window";
        case AgentHost::Kind::wezterm: return "and closes its WezTerm pane";
        case AgentHost::Kind::other: break;
    }
    return "\u2014 but " + host.text + " can't be driven from Vorn; end it in its own terminal";
}

}  // namespace

// Returns true only for "End Session". A host that cannot be driven gets a lone OK button, which
// is also the first button, so the result is combined with drivable to keep it false.
bool confirm(const std::string& name, const AgentHost& host, const std::string& state) {
    const bool drivable = host.kind != AgentHost::Kind::other;
    Alert alert;
    alert.messageText = "End " + name + "?";
    std::string info = "Sends /exit so Claude saves its conversation and quits, " + hostText(host) + ".";
    if (drivable && state == "working") info += "\n\n" + name + " is WORKING right now \u2014 its current turn will stop.";
    if (drivable && state == "waiting") info += "\n\n" + name + " is BLOCKED waiting on you.";
    alert.informativeText = info;
    alert.alertStyle = drivable && state == "working" ? AlertStyle::warning : AlertStyle::informational;
    if (drivable) {
        alert.addButton("End Session");
        alert.addButton("Cancel");
    } else {
        alert.addButton("OK");
    }
    Application::shared().activate(true);
    return alert.runModal() == ModalResponseValue::alertFirstButtonReturn && drivable;
}

void run(const std::string& name, int64_t pid, const AgentHost& host, const std::string&, bool ask,
         Callbacks callbacks) {
    auto r = std::make_shared<Run>();
    r->name = name;
    r->pid = pid;
    r->host = host;
    r->ask = ask;
    r->callbacks = std::move(callbacks);
    // The start time is taken before "/exit" goes out, while the process can still be looked up.
    if (Pid::isSession(pid))
        if (auto facts = ProcessTable::facts(static_cast<pid_t>(pid))) r->startTime = facts->startTime;
    r->callbacks.status("ENDING " + name + "…");
    switch (host.kind) {
    case AgentHost::Kind::terminal:
    case AgentHost::Kind::iterm:
    case AgentHost::Kind::tmux:
    case AgentHost::Kind::kitty:
    case AgentHost::Kind::wezterm:
        // The reply is ignored: whether the exit worked is judged by the process itself in check.
        TerminalLink::send("/exit", host, [](std::string) {});
        break;
    case AgentHost::Kind::holder:
        r->callbacks.hailHolder(host.text, "/exit");
        break;
    // Nothing can be sent to such a host, but the checks below still run and notice if the agent
    // ends by itself.
    case AgentHost::Kind::other:
        break;
    }
    RunLoop::main().after(0.5, [r] { check(r); });
}

}  // namespace vorn::SessionEnd
