/*
 * Holds the steps shared by the dialects: screening a line before `translate_value` sees it, and
 * wrapping an event for output.
 */
#include "quon-zire/translators/LaneDialect.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "quon-zire/translators/VendorJson.h"

namespace quon {

std::vector<TranslatedEvent> LaneDialect::translate(std::string_view line) {
    Events out;
    if (vendor_json::is_blank_line(line)) return out;
    const auto parsed = vendor_json::parse_line(line);
    if (!parsed) {
        drop();
        return out;
    }
    translate_value(line, *parsed, out);
    return out;
}

void LaneDialect::emit(Events& out, std::optional<std::string> ts, AgentEvent event,
                       std::optional<PromptAttachment> prompt) const {
    // The session id is read at this moment, so a dialect must store a new one before it emits.
    out.push_back(translated_event(kind(), vendor_session_id(), std::move(ts), std::move(event), std::move(prompt)));
}

}  // namespace quon
