#pragma once
// The ask agent: a restricted claude session in the session holder under the crew "ASK", with only
// read-only desk tools allowed without asking. Finds a running ask session or starts one, keeps it
// warm, attaches to it as a lane, allows state reads of the desk tool by itself, hands other
// permission requests to its owner, and reports the end of each turn. A lane whose holder went is
// dropped and a new one found at the next question; a turn left unanswered past `turnLimit` ends
// with a failure. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vorn/agents/LaneStart.h"
#include "VornCore/Result.h"

namespace vorn {

class LaneLink;

class AskAgent : public std::enable_shared_from_this<AskAgent> {
public:
    using Permit = std::function<void(const std::string& request, const std::vector<std::string>& answers,
                                      std::function<void(const std::string&)> reply)>;

    static std::shared_ptr<AskAgent> make() { return std::shared_ptr<AskAgent>(new AskAgent()); }

    std::shared_ptr<LaneLink> lane;
    std::optional<std::string> holderID;
    std::function<void(const std::string&)> waiting;
    Permit onPermit;
    size_t sentAt = 0;
    std::optional<std::string> permitShown;

    static const std::vector<std::string>& readOnlyTools();
    static const std::string& systemPrompt();
    static inline double turnLimit = 300;
    // Where the session holder is (the window manager's lane holder; tests put theirs in).
    std::function<std::optional<std::string>()> holderProgram;

    // Attaches to a running ASK session or starts one, unless one is starting or the vendor is known
    // to be missing.
    void warm();
    // The lane once it is there (at once when it is), or why there is none: the holder's own reason
    // when it ended before it served, also at once while nothing it depends on has changed since.
    // Never waits: `done` runs later on the main loop when a session has to come up first.
    using Ready = std::function<void(std::shared_ptr<LaneLink> lane, const std::string& why)>;
    void whenReady(Ready done);
    // Sets `waiting` and `sentAt` and sends the question; arms the turn's time limit.
    void send(const std::string& question, std::function<void(const std::string&)> reply);

    // The ask folder (made when missing), the MCP file written there, and a running ASK session.
    static std::string dir();
    std::string mcpConfig();
    std::optional<std::string> existingHolder();
    // Starts a holder; the refusal says why none could be started.
    Result<std::string, std::string> spawn();
    bool attach(const std::string& id);
    void changed();

    // The holder's argument list for a session (without the program).
    static std::vector<std::string> holderArguments(const std::string& id, const std::string& model, const std::string& mcpPath);
    // The application's environment without what marks a process as running inside an agent.
    static std::map<std::string, std::string> scrubbedEnvironment(std::map<std::string, std::string> env);

    // The holder being started, while it has not served yet.
    std::shared_ptr<LaneStart> starting;
    static inline int startLooks = 60;

private:
    AskAgent() = default;
    void pollStart(const std::string& id, int tries);
    void take(std::shared_ptr<LaneLink> lane, const std::string& id);
    void settle(const std::string& why);
    std::vector<Ready> ready_;
    uint64_t turn_ = 0;
};

}  // namespace vorn
