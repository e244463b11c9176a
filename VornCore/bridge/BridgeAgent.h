#pragma once
// One row of the bridge board: a live agent session with what the last refresh learnt of it (crew,
// holder, memory, context, title, pending question, background tasks, declaration), and the texts
// every corner of the board derives from it the same way.
#include <cstdint>
#include <optional>
#include <string>

#include "VornCore/bridge/AgentDeclaration.h"
#include "VornCore/bridge/BackgroundTask.h"
#include "VornCore/transcripts/AgentFeed.h"
#include "VornCore/transcripts/AgentRecord.h"
#include "VornCore/transcripts/ContextGauge.h"

namespace vorn {

struct BridgeAgent {
    AgentRecord record;
    std::optional<std::string> crew;
    std::optional<std::string> holderID;
    int64_t rssMB = 0;
    std::optional<ContextGauge> ctx;
    std::optional<std::string> title;
    std::optional<AgentFeed::Entry> pending;
    std::string name;
    std::optional<BackgroundTask::Summary> bg;
    std::optional<AgentDeclaration> declared;

    // The name upper-cased, or the project name of the working folder when unnamed.
    std::string label() const;
    // The board word of the declared state, none without a declaration.
    std::optional<std::string> declaredState() const;
    // WORKING, IDLE (or the declared word), BG TASK, BLOCKED, or the status upper-cased.
    std::string state() const;
    std::string stateText() const;
    // "—" without a start time, else 42M, 1H05, 3D.
    std::string uptime(Date now) const;
    // The shown facts joined by "|": two rows render alike exactly when their keys are equal.
    std::string renderKey(Date now) const;
    // Work tasks still running in the background (none known yet: none).
    size_t backgroundWork() const { return bg ? bg->work.size() : 0; }

    bool operator==(const BridgeAgent&) const = default;
};

}  // namespace vorn
