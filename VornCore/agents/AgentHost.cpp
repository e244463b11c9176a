#include "VornCore/agents/AgentHost.h"

#include "VornCore/text/UnicodeText.h"

namespace vorn {

AgentHost AgentHost::find(int32_t pid, const std::optional<std::string>& holderID, const ProcessFacts& facts) {
    if (holderID) return holder(*holderID);
    if (auto id = facts.holdingID(pid)) return holder(*id);
    auto tty = facts.controllingTTY(pid);
    if (!tty) return other("no tty");
    int32_t current = pid;
    for (int step = 0; step < 12; ++step) {
        if (current > 1) {
            std::string path = facts.executablePath(current);
            if (path.find("/Terminal.app/") != std::string::npos) return terminal(*tty);
            if (path.find("iTerm") != std::string::npos) return iterm(*tty);
        }
        current = facts.parent(current);
    }
    // The pieces view into the path, so it must outlive them.
    const std::string parentPath = facts.executablePath(facts.parent(pid));
    auto pieces = UnicodeText::split(parentPath, '/', false);
    if (pieces.empty()) return other("unknown");
    return other(std::string(pieces.back()));
}

}  // namespace vorn
