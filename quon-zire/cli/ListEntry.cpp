/*
 * Turns one session record into the JSON object that a listing prints, and that object into a line
 * of text. list_entry comes first; the other two functions read its result and not the record, so
 * a key renamed there must be renamed in them too. Most members are copied whatever their type,
 * and the type is checked only when the text line is built.
 */
#include "quon-zire/cli/ListEntry.h"

#include <nlohmann/json.hpp>

#include "quon-zire/cli/RecordFields.h"
#include "quon-zire/cli/TextColumns.h"

namespace quon {
namespace {

// What `list` shows for a record without any "holder": the application's own holder wrote it.
constexpr const char* kTamselHolder = "vorn-hold (tamsel)";

}  // namespace

nlohmann::json list_entry(const std::string& id, const nlohmann::json& record, bool holder_alive) {
    auto viewers = field_integer(record, "viewers");
    nlohmann::json entry = nlohmann::json::object();
    for (const char* key : {"agent_state", "cli_answers", "command", "crew", "cwd", "pid", "source", "state"})
        entry[key] = field_copy(record, key);
    entry["holder"] = has_field(record, "holder") ? field_copy(record, "holder") : nlohmann::json(kTamselHolder);
    entry["holder_alive"] = holder_alive;
    // A missing or non-integer number becomes 0, so the text line shows holder=0 and not null.
    entry["holder_pid"] = field_integer(record, "holder_pid").value_or(0);
    entry["id"] = id;
    entry["lane"] = has_field(record, "lane") ? field_copy(record, "lane") : nlohmann::json("raw");
    // Null stands for an unknown viewer count, which is_orphan_entry takes as no orphan. With a
    // live holder, 0 viewers gives true and 2 gives false; with a dead one both give false.
    entry["orphan"] = viewers ? nlohmann::json(holder_alive && *viewers == 0) : nlohmann::json();
    entry["viewers"] = viewers ? nlohmann::json(*viewers) : nlohmann::json();
    return entry;
}

bool is_orphan_entry(const nlohmann::json& entry) { return field_flag(entry, "orphan").value_or(false); }

std::string list_line(const nlohmann::json& entry) {
    std::string state = field_text(entry, "state").value_or("");
    auto source = field_text(entry, "source");
    auto agent_state = field_text(entry, "agent_state");
    // With source "claude" and agent_state "busy" the column reads "claude:busy"; if either is
    // missing or not text, the plain state stays.
    if (field_text(entry, "lane") == "agent" && source && agent_state) state = *source + ":" + *agent_state;
    auto viewers = field_integer(entry, "viewers");
    std::string line = terminal_safe(field_text(entry, "id").value_or(""));
    line += " " + pad_right(terminal_safe(field_text(entry, "crew").value_or("")), 10);
    line += " " + pad_right(terminal_safe(state), 14);
    line += " holder=" + compact_json(field_copy(entry, "holder_pid"));
    if (!field_flag(entry, "holder_alive").value_or(false)) line += "(dead)";
    line += " pid=" + compact_json(field_copy(entry, "pid"));
    line += " viewers=" + (viewers ? std::to_string(*viewers) : std::string("?"));
    line += " " + terminal_safe(joined_text_words(field_copy(entry, "command"))) + "\n";
    return line;
}

}  // namespace quon
