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
    std::optional<std::string> warming;

    static const std::vector<std::string>& readOnlyTools();
    static const std::string& systemPrompt();
    static inline double turnLimit = 300;
    // Where the session holder is (the window manager's lane holder; tests put theirs in).
    std::function<std::optional<std::string>()> holderProgram;

    void warm();
    std::shared_ptr<LaneLink> ensureLane();
    // Sets `waiting` and `sentAt` and sends the question; arms the turn's time limit.
    void send(const std::string& question, std::function<void(const std::string&)> reply);

    // The ask folder (made when missing), the MCP file written there, and a running ASK session.
    static std::string dir();
    std::string mcpConfig();
    std::optional<std::string> existingHolder();
    std::optional<std::string> spawn();
    bool attach(const std::string& id);
    void changed();

    // The holder's argument list for a session (without the program).
    static std::vector<std::string> holderArguments(const std::string& id, const std::string& model, const std::string& mcpPath);
    // The application's environment without what marks a process as running inside an agent.
    static std::map<std::string, std::string> scrubbedEnvironment(std::map<std::string, std::string> env);

private:
    AskAgent() = default;
    void pollWarm(const std::string& id, int tries);
    void take(std::shared_ptr<LaneLink> lane, const std::string& id);
    uint64_t turn_ = 0;
};

}  // namespace vorn
