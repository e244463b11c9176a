/*
 * Replaces a session whose holder is gone with a new holder under a fresh id. verb_recover judges
 * the lost record through recoverable_row, has recovery_command build the holder's command line
 * and starts it; in the agent lane carry_settings then sends the recorded settings to the new
 * holder's socket. The lost record and socket are unlinked only after those steps, so an earlier
 * failure leaves them in place for another try. Outcomes end the process with a JSON answer or a
 * message.
 */
#include "quon-zire/cli/RecoverVerb.h"

#include <unistd.h>

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "quon-zera/Utf8.h"
#include "quon-zire/common/ArgumentList.h"
#include "quon-zire/common/BootId.h"
#include "quon-zire/cli/HolderSpawn.h"
#include "quon-zire/cli/LostSession.h"
#include "quon-zire/cli/OpExchange.h"
#include "quon-zire/cli/RecordFields.h"
#include "quon-zire/cli/RecoverableRow.h"
#include "quon-zire/cli/VerbOutcome.h"
#include "quon-zire/cli/VerbSession.h"

namespace quon {
namespace {

// `member` is the key both in the lost record and in the request, `op` the request's operation:
// {"model", "set_model"} with the value "m1" sends {"op":"set_model","model":"m1"}.
struct CarriedSetting {
    const char* member;
    const char* op;
};
// In the order the new holder receives them.
constexpr CarriedSetting kCarriedSettings[] = {{"model", "set_model"}, {"mode", "set_mode"}, {"effort", "set_effort"}};

// A missing key or a value that is not an array adds nothing, and elements that are not strings
// are passed over: ["ls", 3, "-l"] adds "ls" and "-l".
void append_texts(std::vector<std::string>& argv, const nlohmann::json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end() || !it->is_array()) return;
    for (const auto& item : *it)
        if (item.is_string()) argv.push_back(item.get<std::string>());
}

// Lets recovery_command leave out the "--" separator when append_texts would put nothing after it,
// as for [] or [1].
bool has_text_element(const nlohmann::json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end() || !it->is_array()) return false;
    for (const auto& item : *it)
        if (item.is_string()) return true;
    return false;
}

// Sends each setting of the lost session to the new holder; the members of `restored`.
nlohmann::json carry_settings(const std::string& new_id, const nlohmann::json& record) {
    // Made an object at once, so that a record without any of the settings answers {} and not
    // null.
    nlohmann::json restored = nlohmann::json::object();
    // Dereferenced without a test: `new_id` must be a valid session id, which the caller has by
    // now started a holder with.
    auto socket = verb_session_paths(new_id)->socket;
    for (const auto& setting : kCarriedSettings) {
        auto value = field_text(record, setting.member);
        if (!value) continue;
        // A missing answer ends the process here with exit 4, while the lost record still exists.
        // A refusal only makes "ok" false for that setting, and the next one is still sent.
        auto result = exchange_op(socket, {{"op", setting.op}, {setting.member, *value}});
        if (result.failure)
            print_json_and_exit({{"error", exchange_failure_word(*result.failure)}, {"id", new_id}, {"ok", false}},
                                exit_code::no_answer);
        restored[setting.member] = {{"ok", first_refusal(result.frames.replies) == nullptr}, {"value", *value}};
    }
    return restored;
}

// Used both when the row already rules out resuming and when the new holder reports it. The answer
// carries the lost id, since that is the one to repeat with --fresh.
[[noreturn]] void answer_no_resume(const std::string& lost_id, const nlohmann::json& row,
                                  const nlohmann::json& reason) {
    print_json_and_exit({{"error", "vendor_no_resume"},
                         {"hint", "recover --fresh starts a new conversation in the same place"},
                         {"id", lost_id},
                         {"ok", false},
                         {"reason", reason},
                         {"source", field_copy(row, "source")}},
                        exit_code::no_resume);
}

// The reason a new holder gave for refusing the vendor session it was to resume: it stops with exit
// code 6 and "vendor_no_resume: <reason>" before writing its record.
std::optional<std::string> refused_resume(const HolderStartFailure& failure) {
    constexpr std::string_view kPrefix = "vendor_no_resume: ";
    // Both the exit code and the prefix must match; any other failure gives nothing and is
    // answered as a plain start failure. "vendor_no_resume: gone" yields "gone".
    if (failure.holder_exit != exit_code::no_resume || !failure.detail || !failure.detail->starts_with(kPrefix))
        return std::nullopt;
    return failure.detail->substr(kPrefix.size());
}

}  // namespace

std::vector<std::string> recovery_command(const std::string& program, const std::string& new_id,
                                          const std::string& lost_id, const nlohmann::json& record,
                                          const nlohmann::json& row, bool fresh) {
    // The working directory comes from the row, whose value recoverable_row has checked, while the
    // crew comes from the record.
    auto argv = holder_command_head(program, new_id, field_text(record, "crew").value_or("CREW"),
                                    field_text(row, "cwd").value_or("/"));
    argv.insert(argv.end(), {"--recovered-from", lost_id});
    // An agent holder gets its options before "--" and the vendor's own arguments after it; any
    // other lane gets the recorded command there. `fresh` only drops --resume, so it changes
    // nothing outside the agent lane.
    if (field_text(row, "lane") == "agent") {
        argv.insert(argv.end(), {"--agent", field_text(row, "source").value_or("")});
        // An absent flag compares unequal to true, so the permission is passed on only when the
        // record grants it.
        if (field_flag(record, "cli_answers") == true) argv.emplace_back("--allow-cli-answers");
        if (!fresh) argv.insert(argv.end(), {"--resume", field_text(row, "agent_session_id").value_or("")});
        if (has_text_element(record, "vendor_args")) {
            argv.emplace_back("--");
            append_texts(argv, record, "vendor_args");
        }
    } else {
        argv.emplace_back("--");
        append_texts(argv, record, "command");
    }
    return argv;
}

void verb_recover(const std::vector<std::string>& args) {
    constexpr const char* kUsage = "usage: quon-hold recover <id> [--fresh]";
    auto rest = args;
    bool fresh = take_switch(rest, "--fresh");
    if (rest.empty()) finish(failure(kUsage, exit_code::usage));
    // Refers into `rest`, which must not change from here on.
    const std::string& lost_id = rest[0];
    auto record = load_record_status(lost_id);  // refuses ids that cannot name a session
    auto row = recoverable_row(lost_id, record, current_boot());
    // Tested before the lane and before --fresh, because a new holder needs the directory in
    // either case.
    if (field_text(row, "reason") == "cwd_missing")
        print_json_and_exit({{"cwd", field_copy(row, "cwd")}, {"error", "cwd_missing"}, {"id", lost_id}, {"ok", false}},
                            exit_code::usage);
    bool agent = field_text(row, "lane") == "agent";
    // With the directory known to exist, the reason left here is "no_session_id" or
    // "vendor_no_resume". --fresh passes, as it resumes nothing.
    if (agent && !fresh && field_flag(row, "resumable") != true) answer_no_resume(lost_id, row, row["reason"]);
    auto program = own_executable();
    if (!program) finish(failure("cannot find my own executable", exit_code::usage));
    auto new_id = fresh_session_id();
    auto started = start_holder(recovery_command(*program, new_id, lost_id, record, row, fresh), new_id);
    if (!started) {
        // The row judges from the record alone, so the holder can still refuse a session that
        // looked resumable.
        if (auto reason = refused_resume(started.error())) answer_no_resume(lost_id, row, *reason);
        answer_start_failure(started.error(), new_id);
    }
    // Only agent sessions have settings to carry; the others answer an empty object.
    auto restored = agent ? carry_settings(new_id, record) : nlohmann::json::object();
    // The new holder has started and its settings were sent, so the lost session's files can go
    // and it is no longer listed.
    auto lost_paths = verb_session_paths(lost_id);
    ::unlink(lost_paths->record.c_str());
    ::unlink(lost_paths->socket.c_str());
    // Read after the settings were sent, so the answer shows the record as it stands now.
    auto new_record = require_record(new_id);
    print_json_and_exit({{"id", new_id},
                         {"ok", true},
                         {"record", new_record},
                         {"recovered_from", lost_id},
                         {"restored", restored},
                         {"resumed", agent && !fresh}},
                        exit_code::ok);
}

}  // namespace quon
