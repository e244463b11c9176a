#pragma once
// Runs the command-line helper that connects agent apps (`<helper> agents <verb> --json`) and reports
// what it did: its standard output when it exited 0 in time, else why not. The helper is outside
// this program and may hang or flood: each run has a time-out after which its whole process group
// is killed, its standard output is capped and its standard error is kept only to a few KiB.
// Blocking: call it off the main thread.
#include <optional>
#include <string>

#include "VornCore/shell/AgentSupport.h"

namespace vorn {

class AgentHelper {
public:
    static constexpr double defaultTimeout = 20;

    // `path` empty: VORN_AGENT_HELPER when set, else <program folder>/../Helpers/vorn.
    explicit AgentHelper(std::string path = "", double timeoutSeconds = defaultTimeout);

    AgentSupport::HelperRun run(const std::string& verb) const;
    const std::string& path() const { return path_; }
    static std::string defaultPath();

private:
    std::string path_;
    double timeout_;
};

}  // namespace vorn
