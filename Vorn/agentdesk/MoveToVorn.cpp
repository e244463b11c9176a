// Moving agents in from Terminal and iTerm2 tabs: each gets "/exit" typed into its tab, the run
// waits for its process to end (answering the exit menu of background work), closes the tab and
// resumes the same conversation as a linked session. One agent after another; one summary.
#include <memory>

#include "Platform/core/RunLoop.h"
#include "Platform/files/Paths.h"
#include "Platform/ui/Alert.h"
#include "Platform/ui/Application.h"
#include "Vorn/agents/AgentHosts.h"
#include "Vorn/agentdesk/LinkDesk.h"
#include "Vorn/agents/Pid.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/agents/TerminalLink.h"
#include "Vorn/base/Log.h"
#include "Vorn/agents/DeskAgents.h"
#include "VornCore/agents/ScreenPicker.h"
#include "VornCore/agenttile/TabRules.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

using TabRules::hostWord;

// Works through a queue of agents with timers instead of blocking. moveToVorn sorts the agents
// into movable and blocked, asks first when told to, and hands the movable ones to a shared
// MoveRun. There next takes one agent and sends the exit command, wait polls its process and then
// resumes the conversation, and control goes back to next until the queue is empty and the summary
// is shown. The run's agent, host, greet and menuAnswered describe the agent in hand, so a step
// must finish with them before next overwrites them.
std::string joined(const std::vector<std::string>& parts, const std::string& by) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : by) + p;
    return out;
}

// Has to live in a shared_ptr, because after and lookForExitMenu call shared_from_this. Once
// moveToVorn returns, the pending timer is what owns the run.
struct MoveRun : std::enable_shared_from_this<MoveRun> {
    std::weak_ptr<DeskAgents> side;
    std::vector<BridgeAgent> queue;
    // notResumed: quit in its terminal, but its conversation could not be started here.
    std::vector<std::string> moved, stayed, notResumed;
    BridgeAgent agent;
    AgentHost host;
    std::optional<std::string> greet;
    bool menuAnswered = false;

    void flash(const std::string& text) {
        if (auto w = side.lock()) w->windows->flash(text);
    }

    void next() {
        if (queue.empty()) {
            std::string summary = "MOVED " + std::to_string(moved.size()) + " INTO VORN";
            if (!notResumed.empty()) summary += " \u00B7 NOT RESUMED: " + joined(notResumed, ", ");
            if (!stayed.empty()) summary += " \u00B7 STAYED: " + joined(stayed, ", ");
            Log::info("move: " + summary);
            flash(summary);
            return;
        }
        agent = queue.front();
        queue.erase(queue.begin());
        // Found once, before the exit command goes out, and kept: the screen reads, the menu keys
        // and the closing of the tab all use this same host.
        host = AgentHosts::find(static_cast<int32_t>(agent.record.pid), agent.holderID);
        std::vector<std::string> tasks;
        if (agent.bg) {
            for (const auto& t : agent.bg->work) tasks.push_back(t.label);
            for (const auto& t : agent.bg->listen) tasks.push_back(t.label);
        }
        // Cleared for each agent, or one without background tasks would be greeted with the task
        // list of the agent before it.
        greet.reset();
        if (!tasks.empty())
            greet = "Vorn moved this session from " + hostWord(host) +
                    " into Vorn (same conversation, resumed). Your background tasks did not survive the move: " +
                    joined(tasks, "; ") + ". Re-arm any you still need (for example your tollo watcher), then carry on.";
        flash("MOVING " + agent.label() + "\u2026");
        TerminalLink::send("/exit", host, [](std::string) {});
        menuAnswered = false;
        after(0.5, [](MoveRun& r) { r.wait(0); });
    }

    void after(double seconds, std::function<void(MoveRun&)> step) {
        auto self = shared_from_this();  // the timer keeps the run alive until its last step
        RunLoop::main().after(seconds, [self, step = std::move(step)] {
            // With the agent side gone the step is dropped and no further timer is set, so the
            // last reference to the run goes with this one.
            if (self->side.lock()) step(*self);
        });
    }

    void wait(int n) {
        auto w = side.lock();
        if (!w) return;
        // The process itself is the signal, not the answer to the exit command, whose callback
        // does nothing.
        if (Pid::alive(agent.record.pid)) {
            // n counts polls half a second apart, so the screen is read at n = 2, 5, 8 and so on,
            // once every 1.5 seconds.
            if (n % 3 == 2) lookForExitMenu();
            // Given up at n = 60, about 30 seconds after the exit command. The tab stays open, the
            // agent is listed as stayed, and the queue moves on.
            if (n > 59) {
                Log::warn("move: " + agent.label() + " did not exit \u2014 left in " + hostWord(host));
                stayed.push_back(agent.label());
                return next();
            }
            return after(0.5, [n](MoveRun& r) { r.wait(n + 1); });
        }
        // Reached only when the process has ended. Closing or resuming any earlier could cut off
        // the agent while it quits, or put two processes on one conversation.
        TerminalLink::close(host, [](std::string) {});
        // The old pid goes along as the agent being replaced, so a tab that showed it can be taken
        // over instead of a second one being added.
        if (!w->holders->newLinked(agent.record.cwd, agent.record.sessionId, agent.record.pid, greet)) {
            // The conversation is saved but nobody resumed it: say which one, so it can be by hand.
            Log::warn("move: " + agent.label() + " quit but could not be resumed in Vorn \u2014 its session is " +
                      agent.record.sessionId + " (claude --resume " + agent.record.sessionId + " in " +
                      agent.record.cwd + ")");
            notResumed.push_back(agent.label());
            return after(1.5, [](MoveRun& r) { r.next(); });
        }
        Log::info("move: " + agent.label() + " [" + agent.record.sessionId.substr(0, 8) + "] " + hostWord(host) +
                  " \u2192 Vorn");
        moved.push_back(agent.label());
        after(1.5, [](MoveRun& r) { r.next(); });
    }

    void lookForExitMenu() {
        if (menuAnswered) return;
        // The screen answer may come late, so the callback holds the run weakly and does not keep
        // a finished one alive.
        std::weak_ptr<MoveRun> weak = shared_from_this();
        auto answer = [weak](const std::string& text) {
            auto r = weak.lock();
            // Polling does not wait for an earlier screen read, so two answers may be pending
            // together. The flag is tested again here so that the keys are sent once.
            if (!r || r->menuAnswered) return;
            // No keys means this text is not the menu; the flag stays false and a later poll reads
            // the screen again.
            auto keys = ScreenPicker::stopTasksKeys(text);
            if (!keys) return;
            r->menuAnswered = true;
            Log::info("move: " + r->agent.label() + " background-work menu \u2192 Exit and stop tasks");
            TerminalLink::keys(r->host, *keys, [](std::string) {});
        };
        TerminalLink::screen(host, answer);
    }
};

}  // namespace

void LinkDesk::moveToVorn(const std::vector<BridgeAgent>& agents, bool ask) {
    auto side = side_.lock();
    if (!side) return;
    std::vector<BridgeAgent> movable;
    std::vector<std::string> blocked;
    // Nothing is sent /exit unless its conversation can be resumed here: a holder must be at hand.
    const bool canResume = Paths::isExecutableFile(side->holders->holderPath());
    for (const auto& a : agents) {
        // The agent's own blocker is reported ahead of the missing holder, so each blocked agent
        // carries one reason.
        if (auto why = moveBlocker(a)) blocked.push_back(a.label() + ": " + *why);
        else if (!canResume) blocked.push_back(a.label() + ": no session holder to resume it in");
        else movable.push_back(a);
    }
    // Tested before the question is asked, so no dialog appears when every agent is blocked; the
    // reasons are flashed instead.
    if (movable.empty()) {
        std::string summary = "NOTHING TO MOVE";
        if (!blocked.empty()) summary += " \u00B7 " + joined(blocked, " \u00B7 ");
        summary = UnicodeText::upper(summary);
        side->windows->flash(summary);
        Log::info("move: " + summary);
        return;
    }
    if (ask) {
        std::vector<std::string> labels;
        for (const auto& a : movable) labels.push_back(a.label());
        Alert alert;
        alert.messageText = movable.size() == 1 ? "Move " + labels.front() + " into Vorn?"
                                                : "Move " + std::to_string(movable.size()) + " sessions into Vorn?";
        alert.informativeText =
            "Each one gets /exit (Claude saves and quits), its terminal tab closes, and the same conversation resumes "
            "inside Vorn, in its DERODADODE tab.\n\nMoving: " +
            joined(labels, ", ") + (blocked.empty() ? "" : "\n\nStaying put: " + joined(blocked, "; "));
        alert.addButton("Move");
        alert.addButton("Cancel");
        Application::shared().activate(true);
        // Any answer but the first button leaves before the tile is opened or anything is sent, so
        // declining changes nothing.
        if (alert.runModal() != ModalResponseValue::alertFirstButtonReturn) return;
    }
    // toggleLink is called only while no tile is open, as it would otherwise act on the open one.
    // The tile comes first so that the resumed sessions have a place for their tabs.
    if (!link) toggleLink(std::nullopt);
    auto run = std::make_shared<MoveRun>();
    run->side = side_;
    run->queue = std::move(movable);
    run->next();
}

}  // namespace vorn
