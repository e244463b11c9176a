#pragma once
// The agents' own declarations of their state, one JSON file per agent session under
// "agent-state", behind a cache filled once per run; the `agent` command of the control socket
// (declare or read the caller's own state, list every declaration, the pipeline report); and the
// retirement of declarations when their agent starts a new turn or its session ends.
// Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Vorn/base/CommandResult.h"
#include "VornCore/Result.h"
#include "VornCore/bridge/AgentDeclaration.h"
#include "VornCore/transcripts/AgentRecord.h"
#include "VornCore/transcripts/Json.h"

namespace vorn {

class AgentStates {
public:
    // Where the store reads from; the defaults are the user's home, live processes, /proc and the clock.
    struct Sources {
        std::function<std::string()> home;
        std::function<bool(int64_t)> alive;
        // The parent of a process, none when it cannot be read.
        std::function<std::optional<int64_t>(int64_t)> parent;
        std::function<Date()> now;
    };
    struct Reply {
        bool ok = false;
        int code = 0;
        Json data;
    };

    explicit AgentStates(Sources sources = {});
    static AgentStates& shared();

    std::string dir() const;
    std::string sessionsDir() const;
    const std::map<std::string, AgentDeclaration>& all();
    std::optional<AgentDeclaration> get(const std::string& session);
    // Stores the declaration (file, then cache, then a log line); the reason when the file could not
    // be written (nothing is kept then).
    Result<void, std::string> declare(const AgentDeclaration& declaration);
    void drop(const std::string& session, const std::string& why);
    // Told after every declaration stored: the blocked-agent scan, which runs only when the session
    // files change, observes the new declaration's agent at once.
    std::function<void()> declared;
    void observe(const std::vector<AgentRecord>& live);
    // The record of the first anchor that has a session file.
    std::optional<AgentRecord> session(const std::vector<int32_t>& ancestry);
    // The `agent` command: `caller` is the control-socket peer; only anchors that are the caller or
    // one of its ancestors are believed.
    Reply cli(const std::vector<std::string>& args, std::optional<int64_t> caller);
    // The control socket's `agent` verb: `cli` of the shared store for the connection's peer.
    static CommandResult command(const std::vector<std::string>& args);
    // The pipeline report of every live agent, or of one pid.
    Json pipelines(std::optional<int64_t> only);
    // Every live agent record of the session files, in listing order; none when the folder cannot be
    // listed (which is not an empty folder).
    std::optional<std::vector<AgentRecord>> liveRecords();

private:
    struct Stored {
        AgentDeclaration declaration;
        std::string file;  // the file it was loaded from or written to
    };
    std::map<std::string, Stored>& cache();
    Result<void, std::string> write(const AgentDeclaration& declaration);
    std::vector<int64_t> ancestry(int64_t pid);

    Sources sources_;
    std::optional<std::map<std::string, Stored>> cache_;
    std::map<std::string, AgentDeclaration> view_;
    std::string loadedFrom_;
};

}  // namespace vorn
