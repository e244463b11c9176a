/*
 * Turns a session record into the JSON row that the listing shows and the recovery acts on, then
 * orders and prints such rows. recoverable_row fills in defaults, derives how and when the session
 * was lost, and lets unresumable_reason settle whether it can be resumed. The comparison and the
 * text line read only the finished row, not the record.
 */
#include "quon-zire/cli/RecoverableRow.h"

#include <sys/stat.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "quon-zire/common/HolderVersion.h"
#include "quon-zire/cli/RecordFields.h"
#include "quon-zire/cli/TextColumns.h"
#include "quon-zire/lanes/ResumeId.h"

namespace quon {
namespace {

// Without a boot mark nothing can be told. A mark of another boot means "restart"; every other
// match result counts as "crash".
std::string lost_word(const nlohmann::json& record, const CurrentBoot& boot) {
    auto mark = field_text(record, "boot_id");
    if (!mark || mark->empty()) return "unknown";
    return match_boot(*mark, boot) == BootMatch::other ? "restart" : "crash";
}

// The first key that holds a time wins, not the latest time: without last_seen, a last_output_at
// of 500 is taken over a created_at of 100. Null when none holds one.
nlohmann::json lost_at(const nlohmann::json& record) {
    for (const char* key : {"last_seen", "last_output_at", "created_at"})
        if (auto time = field_time(record, key)) return *time;
    return nullptr;
}

// stat follows symbolic links, so a link to a directory passes; an empty path or a failed stat
// does not.
bool is_directory(const std::string& path) {
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_resumable_vendor(const std::string& source) {
    return source == "claude" || source == "codex" || source == "grok" || source == "drane";
}

// Why the session cannot be resumed, or null when it can.
nlohmann::json unresumable_reason(const std::string& lane, const nlohmann::json& source,
                                  const nlohmann::json& agent_session_id, const std::string& cwd) {
    // The order picks the word when several reasons apply. The directory comes first and for every
    // lane, since verb_recover refuses "cwd_missing" even with --fresh.
    if (!is_directory(cwd)) return "cwd_missing";
    if (lane != "agent") return nullptr;
    // Tested before the vendor, so an agent session without an id answers "no_session_id" whatever
    // its source.
    if (agent_session_id.is_null()) return "no_session_id";
    if (source.is_string() && is_resumable_vendor(source.get<std::string>())) return nullptr;
    return "vendor_no_resume";
}

// Dropping the fraction makes 1000.9 and 1000.2 equal. A row without a time counts as 0 and sorts
// after the dated ones of its group.
double whole_seconds_lost_at(const nlohmann::json& row) {
    auto time = field_time(row, "lost_at");
    return time ? std::trunc(*time) : 0.0;
}

}  // namespace

nlohmann::json recoverable_row(const std::string& id, const nlohmann::json& record, const CurrentBoot& boot) {
    auto lane = field_text(record, "lane").value_or("raw");
    auto source = field_text(record, "source");
    auto session = field_text(record, "agent_session_id");
    // A record without a directory gets "", which is_directory rejects, so its row says
    // "cwd_missing".
    auto cwd = field_text(record, "cwd").value_or("");
    nlohmann::json row = nlohmann::json::object();
    for (const char* key : {"command", "created_at", "crew", "effort", "holder", "mode", "model"})
        row[key] = field_copy(record, key);
    // Present only when the record has it, unlike the other members, which are set on each row.
    if (has_field(record, "recovered_from")) row["recovered_from"] = field_copy(record, "recovered_from");
    // A "quon-" placeholder stands for a conversation whose vendor never named it: nothing to resume.
    bool names_one = session && !is_placeholder_session_id(*session);
    row["agent_session_id"] = names_one ? nlohmann::json(*session) : nlohmann::json();
    row["cwd"] = cwd;
    row["dismissed"] = field_flag(record, "dismissed").value_or(false);
    row["id"] = id;
    row["lane"] = lane;
    row["lost"] = lost_word(record, boot);
    row["lost_at"] = lost_at(record);
    row["source"] = source ? nlohmann::json(*source) : nlohmann::json();
    // Reads source and agent_session_id back from the row, so both must be set before this line.
    row["reason"] = unresumable_reason(lane, row["source"], row["agent_session_id"], cwd);
    // Derived from the reason, so the two cannot disagree.
    row["resumable"] = row["reason"].is_null();
    row["recover"] = {std::string(kProgramName), "recover", id};
    return row;
}

// A restart lost at 100 comes before a crash lost at 900. "crash" and "unknown" form one group,
// ordered by time alone.
bool compare_recoverable_rows(const nlohmann::json& a, const nlohmann::json& b) {
    bool a_restart = field_text(a, "lost") == "restart";
    bool b_restart = field_text(b, "lost") == "restart";
    if (a_restart != b_restart) return a_restart;
    return whole_seconds_lost_at(a) > whole_seconds_lost_at(b);
}

std::string recoverable_line(const nlohmann::json& row) {
    // A row without the flag counts as not resumable and shows its reason, or nothing.
    std::string status = field_flag(row, "resumable").value_or(false) ? std::string("resumable")
                                                                       : field_text(row, "reason").value_or("");
    if (field_flag(row, "dismissed").value_or(false)) status += " (dismissed)";
    std::string line = terminal_safe(field_text(row, "id").value_or(""));
    // Escaped before padding, so the width counts the characters really shown: an escape byte
    // becomes four. The last padded column is 7 wide, the length of "restart" and "unknown".
    line += " " + pad_right(terminal_safe(field_text(row, "crew").value_or("")), 10);
    line += " " + pad_right(terminal_safe(field_text(row, "source").value_or("raw")), 8);
    line += " " + pad_right(terminal_safe(field_text(row, "lost").value_or("")), 7);
    line += " " + terminal_safe(status);
    line += " " + terminal_safe(field_text(row, "cwd").value_or("")) + "\n";
    return line;
}

}  // namespace quon
