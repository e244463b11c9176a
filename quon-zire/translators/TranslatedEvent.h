#pragma once
// What a dialect's translate step gives for one line of vendor output: session events ready for the
// lane's emit step, each with the prompt it opens, if any.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "quon-zera/EventLine.h"
#include "quon-zera/RecordEntry.h"
#include "quon-zire/common/AgentKind.h"

namespace quon {

// A prompt that an event opens: the "pending" object of its event line (request id, the answer words
// the vendor accepts, option labels, what the vendor offered, question or permission), plus what the
// lane needs to answer it.
struct PromptAttachment : PendingPrompt {
    // codex: the JSON-RPC id of the approval request exactly as it arrived (a number stays a number,
    // a string stays that string), to be sent back as the id of the answer. The request id text alone
    // cannot tell the number 7 from the string "7". None for the other dialects.
    std::optional<nlohmann::json> reply_id;
    bool operator==(const PromptAttachment&) const = default;
};

struct TranslatedEvent {
    RecordEntry entry;                      // the event in its envelope: time stamp, session id, event
    AgentKind source = AgentKind::claude;   // the dialect that translated it
    std::optional<PromptAttachment> prompt; // the prompt the event opens, if any
};

// One translated event of `source`, stamped `ts` or, when none is given, now.
TranslatedEvent translated_event(AgentKind source, const std::string& session_id, std::optional<std::string> ts,
                                 AgentEvent event, std::optional<PromptAttachment> prompt = std::nullopt);

}  // namespace quon
