/*
 * Drives one vendor process at a time and turns its output into numbered event lines. Bytes come
 * in through read_output, or through check_exit once the process has ended; take_bytes cuts them
 * into lines, take_line has the dialect translate each line, and emit keeps prompts and numbers
 * the events. child_ is set by start and cleared by stop or check_exit, while the dialect, the
 * event ring and the session ids outlive it, so a later start can continue the conversation.
 * agent_state combines open prompts, child_ and the dialect's state into the word that the record
 * shows.
 */
#include "quon-zire/lanes/AgentLane.h"

#include <algorithm>

#include "quon-zera/JsonWriter.h"
#include "quon-zire/common/FileText.h"
#include "quon-zire/holder/LoginShell.h"
#include "quon-zire/translators/ClaudeDialect.h"
#include "quon-zire/translators/CodexDialect.h"
#include "quon-zire/translators/DraneDialect.h"
#include "quon-zire/translators/GrokDialect.h"
#include "quon-zire/translators/LaneTypeKey.h"
#include "quon-zire/lanes/ResumeId.h"
#include "quon-zire/lanes/VendorCommand.h"

namespace quon {
namespace {

// Upper bound passed to each read of the child. read_output takes one such piece per call, so a
// talkative vendor cannot hold the loop; check_exit repeats until a read is empty.
constexpr std::size_t kReadLimit = 64 * 1024;
// Bounds the list of names only; the unknown_ count goes on rising past it.
constexpr std::size_t kMaxUnknownTypes = 8;

std::unique_ptr<LaneDialect> new_dialect(AgentKind kind, const std::string& cwd) {
    switch (kind) {
    case AgentKind::claude: return std::make_unique<ClaudeDialect>();
    case AgentKind::codex: return std::make_unique<CodexDialect>(cwd);
    case AgentKind::grok: return std::make_unique<GrokDialect>(placeholder_session_id(), cwd);
    case AgentKind::drane: return std::make_unique<DraneDialect>(placeholder_session_id());
    }
    // Reached only by a value outside the four kinds; it keeps dialect_ non-null, which the lane
    // dereferences without a check.
    return std::make_unique<ClaudeDialect>();
}

// An empty line counts as blank too, since the search then finds nothing.
bool is_blank(const std::string& line) { return line.find_first_not_of("\t\n\f\r ") == std::string::npos; }

// The last line of the agent log that is not blank, cut to 200 characters; empty when unreadable.
std::string last_stderr_line(const std::string& path) {
    const std::string text = read_file_text(path);
    std::string last;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        // A last line without a newline runs to the end of the text; at then passes the size and
        // the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!is_blank(line)) last = std::move(line);
    }
    // 200 characters, not bytes: never cut inside a UTF-8 sequence.
    std::size_t count = 0, i = 0;
    for (; i < last.size(); ++i) {
        // Only bytes that begin a character are counted, and the loop stops at the start of
        // character 201. With 201 two-byte characters, i stops at 400, which is exactly 200 whole
        // characters; a shorter line is kept whole.
        if ((static_cast<unsigned char>(last[i]) & 0xC0) != 0x80 && count++ == 200) break;
    }
    return last.substr(0, i);
}

// Parsing with exceptions off turns bad input into a discarded value, so broken text and JSON that
// is not an object both come back as null. Callers need only test is_object.
nlohmann::json parse_object(const std::string& line) {
    auto value = nlohmann::json::parse(line, nullptr, false);
    return value.is_object() ? value : nlohmann::json();
}

}  // namespace

// The dialect is built from the member cwd_, because the parameter has been moved from by then.
// This relies on cwd_ being declared before dialect_ in the class.
AgentLane::AgentLane(AgentKind kind, std::string cwd, std::vector<std::string> vendor_args, std::string agent_log_path)
    : kind_(kind),
      cwd_(std::move(cwd)),
      vendor_args_(std::move(vendor_args)),
      agent_log_path_(std::move(agent_log_path)),
      dialect_(new_dialect(kind_, cwd_)) {}

Result<void, std::string> AgentLane::apply_resume_id(const std::string& id) {
    if (child_ || turns_started_ != 0) return unexpected(std::string("the lane has already started"));
    auto checked = check_resume_id(id);
    if (!checked) return unexpected(checked.error());
    resume_id_ = *checked;
    // drane's command line takes its id from drane_session_id_, not resume_id_. Setting it here
    // also makes take_line compare the session that drane reports with the one asked for.
    if (kind_ == AgentKind::drane) drane_session_id_ = *checked;
    return {};
}

Result<void, std::string> AgentLane::start_at_holder_start() {
    if (!per_turn()) return start(std::nullopt);
    // The per-turn kinds run their vendor only at the first say; what can be known now is whether the
    // program resolves, so that a session that could never run a turn is not reported as started.
    if (auto located = locate(choose_login_shell()); !located) return located;
    // Must follow locate, which fills the vendor_path_ used here.
    std::string program = vendor_program(kind_, vendor_path_);
    if (auto runnable = check_vendor_program(program); !runnable) return unexpected(program + ": " + runnable.error());
    return {};
}

Result<void, std::string> AgentLane::locate(const std::string& shell) {
    if (located_) return {};
    auto found = look_up_vendor_path(shell, kind_);
    if (!found) return unexpected(found.error());
    vendor_path_ = *found;
    // A flag of its own, because vendor_path_ may stay empty after a successful lookup and so
    // cannot tell "found" from "not yet looked up".
    located_ = true;
    return {};
}

// An id reported by the vendor wins over the one applied before the start, so a restart continues
// the conversation the lane is really in.
std::optional<std::string> AgentLane::resume_identifier() const {
    const std::string& vendor = dialect_->vendor_session_id();
    if (!is_placeholder_session_id(vendor)) return vendor;
    return resume_id_;
}

std::optional<std::string> AgentLane::resume_id_in_force() const {
    if (kind_ != AgentKind::drane) return resume_identifier();
    if (drane_session_id_ && !is_placeholder_session_id(*drane_session_id_)) return drane_session_id_;
    return std::nullopt;
}

// Changes nothing in the lane, so summary can call it to show a command line before the first
// start.
std::vector<std::string> AgentLane::build_argv(const std::optional<std::string>& prompt) const {
    VendorCommandInput input;
    input.kind = kind_;
    input.program = vendor_program(kind_, vendor_path_);
    input.vendor_args = vendor_args_;
    if (kind_ != AgentKind::drane) input.resume_id = resume_identifier();
    if (kind_ == AgentKind::claude) input.mcp_config = claude_mcp_config(agent_log_path_);
    input.drane_session_id = drane_session_id_;
    // At this point the number of earlier per-turn starts, 0 for the first: start raises it only
    // after the spawn.
    input.turns_started = turns_started_;
    input.prompt = prompt;
    return build_vendor_argv(input);
}

Result<void, std::string> AgentLane::start(const std::optional<std::string>& prompt) {
    if (child_) return unexpected(std::string("already running"));
    std::string shell = choose_login_shell();
    if (auto located = locate(shell); !located) return located;
    auto argv = build_argv(prompt);
    if (kind_ == AgentKind::claude) {
        if (auto path = claude_mcp_config(agent_log_path_)) {
            // The command line was built with this path, so the file has to be in place before the
            // process is spawned.
            if (auto written = ensure_empty_mcp_file(*path); !written) return written;
        }
    }
    auto process = VendorProcess::spawn(shell, argv, cwd_, agent_log_path_);
    if (!process) return unexpected(process.error());
    child_ = std::move(*process);
    last_argv_ = argv;
    // Results of the previous process are dropped only now, so a failed lookup or spawn leaves the
    // last exit code and error readable.
    last_exit_.reset();
    last_error_.reset();
    interrupted_ = false;
    // stop leaves the buffer alone; a fragment from the old process would otherwise be glued to
    // the first line of the new one.
    line_buffer_.clear();
    if (per_turn()) ++turns_started_;
    if (kind_ == AgentKind::codex) {
        using nlohmann::json;
        // The handshake is written in one go, without waiting for replies. It uses the fixed ids 1
        // and 2; later requests number from 10, so they cannot collide with these.
        write_json_line({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"},
                         {"params", {{"clientInfo", {{"name", "quon-hold"}, {"title", "quon"}, {"version", "0.1.0"}}}}}});
        write_json_line({{"jsonrpc", "2.0"}, {"method", "initialized"}});
        if (auto resume = resume_identifier())
            write_json_line({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "thread/resume"},
                             {"params", {{"threadId", *resume}, {"excludeTurns", true}}}});
        else
            write_json_line({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "thread/start"}, {"params", {{"cwd", cwd_}}}});
    }
    if (kind_ == AgentKind::claude) send_control_request("initialize", nlohmann::json::object());
    return {};
}

// Ends the process without emitting an event. With child_ gone, check_exit has nothing left to
// report for it.
void AgentLane::stop() {
    if (!child_) return;
    if (auto code = child_->stop()) last_exit_ = *code;
    child_.reset();
    dialect_->vendor_exited();
    pending_.clear();
    turn_id_.reset();
}

// False has two causes: no process or no open input, which leaves last_error_ as it was, and a
// failed write, which sets it.
bool AgentLane::write_json_line(const nlohmann::json& value) {
    if (!child_ || !child_->has_input()) return false;
    std::string text;
    if (!write_json(value, text) || !child_->write_line(text)) {
        last_error_ = "write to the agent's stdin failed";
        return false;
    }
    return true;
}

void AgentLane::flush_input() {
    if (child_ && !child_->flush_input()) last_error_ = "write to the agent's stdin failed";
}

// ---- output

LaneBatch AgentLane::read_output() {
    LaneBatch batch;
    if (!child_) return batch;
    // Taken before the bytes are handled, so that state_changed reflects the whole batch and not
    // its single lines.
    std::string before = agent_state();
    std::string bytes = child_->read_output(kReadLimit);
    // An empty read is not taken as the end of the vendor; check_exit decides that from the
    // process itself.
    if (bytes.empty()) return batch;
    take_bytes(bytes, batch.event_lines);
    batch.read_any = true;
    batch.state_changed = agent_state() != before;
    return batch;
}

// Complete lines are taken and the rest waits for more bytes: with "ab" buffered, "c\nde" yields
// the line "abc" and leaves "de". take_line must not touch line_buffer_, as the loop holds offsets
// into it.
void AgentLane::take_bytes(const std::string& bytes, std::vector<std::string>& out) {
    line_buffer_ += bytes;
    std::size_t start = 0;
    for (auto end = line_buffer_.find('\n'); end != std::string::npos; end = line_buffer_.find('\n', start)) {
        take_line(line_buffer_.substr(start, end - start), out);
        start = end + 1;
    }
    line_buffer_.erase(0, start);
}

void AgentLane::take_line(const std::string& line, std::vector<std::string>& out) {
    if (kind_ == AgentKind::codex) {
        auto message = parse_object(line);
        if (message.is_object() && message.contains("method")) {
            if (message["method"] == "turn/started") {
                // interrupt needs this id to name the turn. A missing or non-text id gives null,
                // which clears turn_id_ instead of keeping that of an older turn.
                auto id = message.value(nlohmann::json::json_pointer("/params/turn/id"), nlohmann::json());
                turn_id_ = id.is_string() ? std::optional<std::string>(id.get<std::string>()) : std::nullopt;
            } else if (message["method"] == "turn/completed") {
                turn_id_.reset();
            }
        }
    }
    if (kind_ == AgentKind::drane) {
        auto message = parse_object(line);
        auto id = message.is_object() ? message.value("session_id", nlohmann::json()) : nlohmann::json();
        if (id.is_string() && !id.get<std::string>().empty()) {
            std::string seen = id.get<std::string>();
            // The first id drane reports becomes the lane's id. A different one later does not
            // replace it: the next command line is still built with the lane's own id, and the
            // mismatch is reported once in the life of the lane.
            if (!drane_session_id_) {
                drane_session_id_ = seen;
            } else if (*drane_session_id_ != seen && !mismatch_reported_) {
                mismatch_reported_ = true;
                last_error_ = "drane continued session " + seen + ", not this lane's " + *drane_session_id_ +
                              ": this turn does not have the lane's earlier context (with `--resume <id>` this "
                              "should not happen — a drane older than #drane 725, or `-c` fallback)";
                out.push_back(emit(holder_event(Error{*last_error_})));
            }
        }
    }
    // The whole line is translated before its first event is emitted, so emit sees the dialect's
    // state as it is after the last of them.
    auto events = dialect_->translate(line);
    for (auto& event : events) out.push_back(emit(std::move(event)));
    if (events.empty() && !is_blank(line)) {
        if (auto key = unknown_type_key(kind_, line)) {
            ++unknown_;
            bool listed = std::find(unknown_types_.begin(), unknown_types_.end(), *key) != unknown_types_.end();
            // Names are kept once each. A ninth distinct type still raises unknown_ but is not
            // listed.
            if (!listed && unknown_types_.size() < kMaxUnknownTypes) unknown_types_.push_back(*key);
        }
    }
}

std::optional<LaneBatch> AgentLane::check_exit() {
    if (!child_) return std::nullopt;
    auto code = child_->try_collect();
    if (!code) return std::nullopt;
    LaneBatch batch;
    // What the vendor wrote before it ended is still in the pipe: read it all first.
    for (std::string bytes; !(bytes = child_->read_output(kReadLimit)).empty();) take_bytes(bytes, batch.event_lines);
    child_.reset();
    last_exit_ = *code;
    // A vendor may end without a final newline, so the remainder is treated as a complete line. It
    // is moved out first, leaving the buffer empty while take_line runs.
    if (!line_buffer_.empty()) {
        std::string partial = std::move(line_buffer_);
        line_buffer_.clear();
        take_line(partial, batch.event_lines);
    }
    std::string word = kind_word();
    // After an interrupt the exit is expected, whatever its code, so the turn is closed as
    // cancelled and not as an error. If the dialect already saw the end, there is no turn left to
    // close.
    if (interrupted_) {
        interrupted_ = false;
        if (dialect_->state() != LaneState::EXITED) {
            TurnComplete done;
            done.stop = StopReason::cancelled;
            done.provider = word;
            done.cost_basis = "interrupted by a viewer; " + word + " exited " + std::to_string(*code);
            batch.event_lines.push_back(emit(holder_event(std::move(done))));
        }
    } else if (*code != 0 || (dialect_->state() != LaneState::EXITED && events_.seq() == 0)) {
        last_error_ = word + " exited " + std::to_string(*code) + " before ending its session; last stderr line: " +
                      last_stderr_line(agent_log_path_);
        batch.event_lines.push_back(emit(holder_event(Error{*last_error_})));
    }
    // Nobody can answer a prompt of a process that is gone: forget them all, and the dialect's open
    // requests with them, so that the lane does not show "waiting" for ever.
    pending_.clear();
    dialect_->vendor_exited();
    turn_id_.reset();
    // For a per-turn kind that ended with code 0 and no error, this reads "agent exited 0 (turn
    // done)".
    batch.log_lines.push_back("agent exited " + std::to_string(*code) + (per_turn() ? " (turn done)" : "") +
                              (last_error_ ? ": " + *last_error_ : ""));
    batch.state_changed = true;
    return batch;
}

// ---- events

TranslatedEvent AgentLane::holder_event(AgentEvent event) const {
    // Wraps an event made by the lane itself so that it can pass through emit and be numbered like
    // translated ones.
    return translated_event(kind_, dialect_->vendor_session_id(), std::nullopt, std::move(event));
}

std::string AgentLane::emit(TranslatedEvent event) {
    if (event.prompt) pending_.push_back(*event.prompt);
    const AgentEvent& body = event.entry.event;
    if (std::holds_alternative<SessionStart>(body) && queued_prompt_) {
        // Taken out of the queue before it is sent, so a later SessionStart cannot send the same
        // prompt again.
        std::string prompt = std::move(*queued_prompt_);
        queued_prompt_.reset();
        if (kind_ == AgentKind::codex && !dialect_->vendor_session_id().empty()) start_codex_turn(prompt);
    }
    bool settles = std::holds_alternative<ToolCallDenied>(body) || std::holds_alternative<ToolResult>(body) ||
                   std::holds_alternative<PermissionPromptResponse>(body);
    // A tool result or denial can settle a prompt that no viewer answered here. While the dialect
    // is still BLOCKED another request is open, so the prompts are kept.
    if (settles && dialect_->state() != LaneState::BLOCKED) pending_.clear();
    return events_.add(event);
}

// ---- record

std::string AgentLane::agent_state() const {
    // An open prompt outranks everything else, even a dialect that reports another state.
    if (!pending_.empty()) return "BLOCKED";
    // Between turns a per-turn lane has no process by design, so it is idle and not exited.
    if (per_turn() && (!child_ || dialect_->state() == LaneState::EXITED)) return "IDLE";
    // A vendor that died mid-turn never ended its turn: its last word would keep the lane "working"
    // for a process that is gone.
    if (!child_) return std::string(rawValue(LaneState::EXITED));
    return std::string(rawValue(dialect_->state()));
}

LaneSummary AgentLane::summary() const {
    LaneSummary out;
    std::string state = agent_state();
    out.state = state == "WORKING" ? "working" : state == "BLOCKED" ? "waiting" : state == "IDLE" ? "idle" : "exited";
    // Before the first start there is no real command line, so the one a start without a prompt
    // would use is shown.
    out.command = last_argv_.empty() ? build_argv(std::nullopt) : last_argv_;
    out.pid = child_ ? child_->pid() : 0;
    // For per-turn kinds an exit code marks the end of a turn, not of the session, so it is left
    // out.
    if (!per_turn()) out.exit_code = last_exit_;
    return out;
}

void AgentLane::add_record_members(nlohmann::json& record) const {
    record["agent_pid"] = static_cast<std::int64_t>(child_ ? child_->pid() : 0);
    // An empty string stands for "no id", so the member is present in each record.
    record["agent_session_id"] = resume_id_in_force().value_or("");
    record["agent_state"] = agent_state();
    record["dropped"] = dialect_->dropped();
    record["seq"] = events_.seq();
    record["source"] = kind_word();
    record["unknown"] = unknown_;
    record["unknown_types"] = unknown_types_;
    record["vendor_args"] = vendor_args_;
}

}  // namespace quon
