/*
 * Builds the event's envelope with `new_record_entry` and joins it to its source and prompt,
 * moving everything but the session id.
 */
#include "quon-zire/translators/TranslatedEvent.h"

#include <utility>

namespace quon {

TranslatedEvent translated_event(AgentKind source, const std::string& session_id, std::optional<std::string> ts,
                                 AgentEvent event, std::optional<PromptAttachment> prompt) {
    return TranslatedEvent{new_record_entry(session_id, std::move(ts), std::move(event)), source, std::move(prompt)};
}

}  // namespace quon
