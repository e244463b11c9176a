#pragma once
// The session ledger and the recovery list as a part of the desk: the ledger loaded at start and fed
// every 5 s with the live agent sessions, the restart loss announced, the holder's recovery rows, and
// resuming or dismissing what can be recovered (Vorn/agents/LedgerUpkeep.cpp, RecoveryList.cpp,
// ResumeDismiss.cpp). A part of the agent side (Vorn/agents/DeskAgents.h), made with it. Main thread
// only.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Vorn/agents/SessionLedgerStore.h"
#include "VornCore/agents/HolderRecovery.h"
#include "VornCore/agents/SessionLedger.h"
#include "VornCore/transcripts/AgentRecord.h"

namespace vorn {

class DeskAgents;
class FolderChanges;
class ProcessEndWatch;

class SessionRecovery {
public:
    explicit SessionRecovery(DeskAgents& side) : side(side) {}
    SessionRecovery(const SessionRecovery&) = delete;
    SessionRecovery& operator=(const SessionRecovery&) = delete;

    // The agent side this part belongs to: its siblings and the desk's windows.
    DeskAgents& side;

    // Loads the ledger, drops scratch folders' sessions and starts the 5 s upkeep.
    void startLedger();
    SessionLedger ledger;
    SessionLedgerStore ledgerStore;
    uint64_t ledgerTimer = 0;
    std::chrono::system_clock::time_point ledgerSavedAt{};
    std::optional<std::chrono::system_clock::time_point> restartAnnounced;
    // The machine's boot time, read once ("btime" of /proc/stat unless a test sets the source).
    static std::function<std::optional<std::chrono::system_clock::time_point>()> bootTimeSource;
    static std::optional<std::chrono::system_clock::time_point> bootedAt();
    void tickLedger();
    // The agent tool's session files (~/.claude/sessions) as last read: listed and read again only
    // when the live agents' watch of the folder saw it change since (every tick where it has no
    // watch on the folder). Whether each record's process still runs is asked at every tick.
    std::vector<AgentRecord> agentFiles;
    bool agentFilesRead = false;
    uint64_t agentFilesAt = 0;
    // Brings `agentFiles` up to date; false when the folder is there but cannot be listed.
    bool readAgentFiles(const std::string& folder);
    void saveLedger();
    void ledgerEnded(int64_t pid);
    void announceRestartLoss();
    // The recovery list: every session that can be resumed now, and those the latest restart lost.
    struct RecoveryList {
        std::vector<SessionLedger::Entry> all;
        std::vector<SessionLedger::Entry> restart;
    };
    RecoveryList recovery();
    std::vector<std::string> restartLossIds();
    void publishRecovery();
    void refreshHolderRecovery(bool force);
    std::optional<std::string> recoveryHolder;
    double holderAskedAt = -1e18;
    bool holderAsking = false;
    // A forced question that came while another was in flight: asked when that one completes.
    bool holderAskPending = false;
    // What tells that the holder's answer may have changed: the sessions folder's entries, read at
    // each tick (a running holder rewrites its record every second, which must not wake the desk),
    // and the end of each running holder, followed through the kernel. Until one of them tells of a
    // change the holder is not asked again.
    std::shared_ptr<FolderChanges> holderFolder;
    std::shared_ptr<ProcessEndWatch> holderEnds;
    // The file stems of the sessions whose holder ran at the last question, and whether the ends of
    // all of them are followed.
    std::set<std::string> runningHolders;
    bool holderEndsFollowed = false;
    bool holderChanged = true;
    void noteHolderChanges();
    bool holderAskDue();
    void followHolders(const std::vector<std::pair<std::string, int64_t>>& running);
    // Keys whose recover through the holder is still running.
    std::set<std::string> recovering;
    // Tells the board the recovery list changed (the board comes with its own work).
    std::function<void(const RecoveryList&)> recoveryChanged;
    // The title of the board's first row for an agent pid while the board is open, for the ledger
    // (the board sets it; none without a board).
    std::function<std::optional<std::string>(int64_t pid)> boardTitle;
    void resumeRecovered(const std::string& id, bool fresh, const std::string& from);
    void resumeAllRecovered(const std::vector<std::string>& ids);
    void dismissRecovered(const std::string& id);
    void recoverThroughHolder(const std::string& holder, const HolderRecovery::Row& row, const std::string& name,
                              bool fresh, const std::optional<std::string>& greet, const std::string& key);
    void dismissInHolder(const HolderRecovery::Row& row);
    // The holder's last recovery rows; none until the holder was asked.
    std::optional<std::vector<HolderRecovery::Row>> holderRows;
};

}  // namespace vorn
