#pragma once
// The live agents as a part of the desk: the board's agent list with its transcript digests, the 2 s
// watch of agents waiting on the user, bringing an agent into view, the action ring's agent slice and
// an agent's links (Vorn/agentdesk/BridgeAgents.cpp, BlockedScan.cpp, AgentRing.cpp). A part of the
// agent side (Vorn/agents/DeskAgents.h), made with it. Main thread only.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/agenttile/LinkFinder.h"
#include "VornCore/bridge/BridgeAgent.h"
#include "VornCore/theme/RingLooks.h"
#include "VornCore/transcripts/AgentFeed.h"
#include "VornCore/transcripts/AgentRecord.h"
#include "VornCore/transcripts/ContextGauge.h"

namespace vorn {

class DeskAgents;
class FolderWatch;
class ProcessEndWatch;

class LiveAgents {
public:
    explicit LiveAgents(DeskAgents& side) : side(side) {}
    LiveAgents(const LiveAgents&) = delete;
    LiveAgents& operator=(const LiveAgents&) = delete;

    // The agent side this part belongs to: its siblings and the desk's windows.
    DeskAgents& side;

    struct TranscriptSummary {
        uint64_t size = 0;
        std::chrono::system_clock::time_point mtime{};
        std::string text;
        std::optional<ContextGauge> ctx;
        std::optional<std::string> title;
    };
    std::map<std::string, TranscriptSummary> transcriptCache;
    struct FeedCache {
        std::string path;
        uint64_t size = 0;
        std::chrono::system_clock::time_point mtime{};
        std::vector<AgentFeed::Entry> entries;
    };
    std::optional<FeedCache> feedCache;
    // Every live agent of the agent CLI's session files, named and sorted: crews first, then working
    // agents, then the latest started.
    std::vector<BridgeAgent> bridgeAgents();
    std::optional<TranscriptSummary> transcriptSummary(const std::string& path);
    std::vector<AgentFeed::Entry> feedEntries(const std::string& path);
    // The file's last `bytes` bytes as text (invalid UTF-8 replaced), none when it cannot be read.
    static std::optional<std::string> tail(const std::string& path, uint64_t bytes);
    // The blocked-agent scan runs when the session folder or a live agent's process changes; the
    // 2 s timer only where the kernel gives no watch.
    uint64_t blockedTimer = 0;
    std::shared_ptr<FolderWatch> sessionFolderWatch;
    // The changes its watch saw, counted: the ledger reads the session files again only when this moved.
    uint64_t sessionFolderChanges = 0;
    std::shared_ptr<ProcessEndWatch> liveAgentEnds;
    bool blockedScanQueued = false;
    std::vector<BridgeAgent> blocked;
    std::vector<AgentRecord> liveAgents;
    void watchBlocked();
    void scanBlocked();
    // The 2 s scan, where the folder or a process cannot be watched.
    void pollBlocked();
    void watchAgent(const BridgeAgent& agent);
    std::vector<RingLooks::Agent> ringAgents();
    void openAgent(int64_t pid);
    std::vector<LinkFinder::Harvested> linksFor(const std::optional<std::string>& agent);
};

}  // namespace vorn
