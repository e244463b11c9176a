/*
 * Builds one JSON op for each verb and sends it to the session's holder through send_op, which
 * prints the outcome and ends the process. The four text verbs share send_text_op and differ only
 * in op name, member and usage text; interrupt and answer build their ops themselves. No verb
 * returns, so code after a check can rely on that check having passed.
 */
#include "quon-zire/cli/OpVerbs.h"

#include <nlohmann/json.hpp>

#include "quon-zera/Utf8.h"
#include "quon-zire/common/ArgumentList.h"
#include "quon-zire/cli/OpExchange.h"
#include "quon-zire/cli/RecordFields.h"
#include "quon-zire/cli/VerbOutcome.h"
#include "quon-zire/cli/VerbSession.h"

namespace quon {

const char* const kCliAnswersReason =
    "this session was not created with --allow-cli-answers; its prompts are answered by its viewer (Vorn) or the "
    "operator — an agent answering another session's prompts would approve that session's tool calls";

namespace {

// Words are joined by single spaces: the arguments "fix", "the", "bug" become "fix the bug", while
// spaces inside one argument are kept.
std::string joined(std::vector<std::string>::const_iterator begin, std::vector<std::string>::const_iterator end) {
    std::string text;
    for (auto it = begin; it != end; ++it) {
        if (it != begin) text.push_back(' ');
        text += *it;
    }
    return utf8_lossy(text);  // an op is JSON text, so arguments that are not UTF-8 are mended
}

// The verbs of the form `<verb> <id> <text…>`: the text goes into the op's member `member`.
[[noreturn]] void send_text_op(const std::vector<std::string>& args, const char* op_name, const char* member,
                               const char* usage) {
    // The id alone is not enough; at least one word of text must follow it, though that word may
    // be empty.
    if (args.size() < 2) finish(failure(usage, exit_code::usage));
    send_op(args[0], {{"op", op_name}, {member, joined(args.begin() + 1, args.end())}});
}

}  // namespace

void send_op(const std::string& id, const nlohmann::json& op) {
    auto record = require_record(id);
    // The mended id is for printing only; the record and the socket path are looked up with the
    // original bytes.
    const std::string shown_id = utf8_lossy(id);
    const auto op_name = op.value("op", "");
    // A lane that is missing or not text counts as no agent session, and the error shows the
    // member as it is, null when absent.
    if (field_text(record, "lane").value_or("") != "agent")
        print_json_and_exit({{"error", "not_an_agent_session"}, {"id", shown_id}, {"lane", field_copy(record, "lane")},
                             {"ok", false}},
                            exit_code::refused);
    // require_record has accepted the id, so its paths exist.
    auto result = exchange_op(verb_session_paths(id)->socket, op);
    if (result.failure)
        print_json_and_exit({{"error", exchange_failure_word(*result.failure)}, {"id", shown_id}, {"ok", false}},
                            exit_code::no_answer);
    // An exchange without a failure only means that the holder was heard, so a refusal still has
    // to be looked for among the replies.
    if (const auto* refusal = first_refusal(result.frames.replies))
        print_json_and_exit({{"error", "refused"}, {"id", shown_id}, {"ok", false}, {"op", op_name},
                             {"reason", field_copy(*refusal, "reason")}},
                            exit_code::refused);
    // Also reached when no reply came within the window: ok means that no refusal was seen, not
    // that the op has been carried out.
    print_json_and_exit({{"id", shown_id}, {"ok", true}, {"op", op_name}}, exit_code::ok);
}

void verb_say(const std::vector<std::string>& args) {
    send_text_op(args, "say", "text", "usage: quon-hold say <id> <text>");
}

void verb_set_model(const std::vector<std::string>& args) {
    send_text_op(args, "set_model", "model", "usage: quon-hold set-model <id> <model>");
}

void verb_set_mode(const std::vector<std::string>& args) {
    send_text_op(args, "set_mode", "mode", "usage: quon-hold set-mode <id> <mode>");
}

void verb_set_effort(const std::vector<std::string>& args) {
    send_text_op(args, "set_effort", "effort", "usage: quon-hold set-effort <id> <low|medium|high|xhigh|max>");
}

void verb_interrupt(const std::vector<std::string>& args) {
    if (args.empty()) finish(failure("usage: quon-hold interrupt <id>", exit_code::usage));
    send_op(args[0], {{"op", "interrupt"}});
}

void verb_answer(const std::vector<std::string>& args) {
    auto rest = args;
    // Taken before the words are counted, so that the flag and its value do not pass for the id,
    // the request or the answer.
    auto pattern = take_flag_value(rest, "--pattern");
    if (rest.size() < 3)
        finish(failure("usage: quon-hold answer <id> <request_id> <answer> [--pattern P]", exit_code::usage));
    const std::string& id = rest[0];
    auto record = require_record(id);
    // The comparison is with an optional, so a missing flag or one that is not a boolean is
    // refused just like false. This has to come before send_op, which checks the lane but not this
    // permission.
    if (field_flag(record, "cli_answers") != true)
        print_json_and_exit({{"error", "refused"}, {"id", utf8_lossy(id)}, {"ok", false}, {"op", "answer"},
                             {"reason", kCliAnswersReason}},
                            exit_code::refused);
    // The op's "id" names the request being answered; the session's own id goes to send_op
    // separately.
    nlohmann::json op = {{"answer", joined(rest.begin() + 2, rest.end())}, {"id", utf8_lossy(rest[1])}, {"op", "answer"},
                         {"via", "cli"}};
    // The member exists only when the flag was given, so the holder can tell no pattern from an
    // empty one.
    if (pattern) op["pattern"] = utf8_lossy(*pattern);
    send_op(id, op);
}

}  // namespace quon
