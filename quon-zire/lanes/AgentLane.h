#pragma once
// The driver of one vendor agent tool on pipes: the lane of an agent holder. It starts and stops the
// vendor processes, turns viewer ops into vendor messages, and vendor output into numbered event lines.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "quon-zire/lanes/HolderLane.h"
#include "quon-zire/translators/LaneDialect.h"
#include "quon-zire/lanes/LaneEvents.h"
#include "quon-zire/lanes/VendorProcess.h"

namespace quon {

class AgentLane final : public HolderLane {
public:
    AgentLane(AgentKind kind, std::string cwd, std::vector<std::string> vendor_args, std::string agent_log_path);

    // HolderLane.
    std::string kind_word() const override { return std::string(agent_kind_word(kind_)); }
    std::vector<std::string> vendor_args() const override { return vendor_args_; }
    Result<void, std::string> apply_resume_id(const std::string& id) override;
    Result<void, std::string> start_at_holder_start() override;
    int output_fd() const override { return child_ ? child_->output_fd() : -1; }
    LaneBatch read_output() override;
    int input_fd() const override { return child_ ? child_->pending_input_fd() : -1; }
    void flush_input() override;
    std::optional<LaneBatch> check_exit() override;
    void stop() override;
    Result<std::vector<std::string>, std::string> say(const std::string& text) override;
    Result<void, std::string> answer(const nlohmann::json& op) override;
    Result<void, std::string> set_mode(const std::string& mode) override;
    Result<void, std::string> set_model(const std::string& model) override;
    Result<void, std::string> set_effort(const std::string& effort) override;
    Result<void, std::string> interrupt() override;
    KeptLines kept_event_lines(std::uint64_t since, std::size_t max_bytes) const override {
        return events_.since(since, max_bytes);
    }
    LaneSummary summary() const override;
    void add_record_members(nlohmann::json& record) const override;

    // Starts one vendor process, with the prompt on its command line for the per-turn kinds.
    Result<void, std::string> start(const std::optional<std::string>& prompt);
    // The vendor command line for the next start.
    std::vector<std::string> build_argv(const std::optional<std::string>& prompt) const;
    // The record's agent_state word.
    std::string agent_state() const;
    // The emit step: prompt keeping, the codex queued prompt, prompt clearing, numbering, the ring.
    std::string emit(TranslatedEvent event);

    const LaneDialect& dialect() const { return *dialect_; }
    const std::optional<std::string>& last_error() const { return last_error_; }
    std::uint64_t unknown() const { return unknown_; }
    const std::vector<std::string>& unknown_types() const { return unknown_types_; }
    std::size_t pending_count() const { return pending_.size(); }

private:
    // The optional resume identifier of a command line or a resumed thread.
    std::optional<std::string> resume_identifier() const;
    // The identifier the next vendor start would resume: what a recovery must hand on, so that a
    // session resumed and lost again before its vendor reported an identifier still names its
    // conversation. Never a "quon-" placeholder, which no vendor knows.
    std::optional<std::string> resume_id_in_force() const;
    // The vendor lookup, once: `vendor_path` when only an interactive login shell finds the tool; a
    // refusal when no login shell finds it (the lookup is then tried again at the next start).
    Result<void, std::string> locate(const std::string& shell);
    bool per_turn() const { return kind_ == AgentKind::grok || kind_ == AgentKind::drane; }
    bool write_json_line(const nlohmann::json& value);
    std::string send_control_request(const std::string& subtype, nlohmann::json request);
    bool send_codex_request(const std::string& method, nlohmann::json params);
    bool start_codex_turn(const std::string& prompt);
    Result<void, std::string> claude_control(const char* op, const std::string& subtype, nlohmann::json request);
    // Vendor output: appended to the line buffer, each complete line taken.
    void take_bytes(const std::string& bytes, std::vector<std::string>& out);
    // One complete line of vendor output: the loop's own observations, the translate step, the emit
    // step, the unknown count.
    void take_line(const std::string& line, std::vector<std::string>& out);
    TranslatedEvent holder_event(AgentEvent event) const;

    AgentKind kind_;
    std::string cwd_;
    std::vector<std::string> vendor_args_;
    std::string agent_log_path_;
    std::unique_ptr<LaneDialect> dialect_;
    std::unique_ptr<VendorProcess> child_;
    std::string line_buffer_;
    LaneEventRing events_;
    std::vector<PromptAttachment> pending_;
    std::uint64_t unknown_ = 0;
    std::vector<std::string> unknown_types_;
    std::optional<std::string> queued_prompt_;
    std::optional<std::string> last_error_;
    std::optional<std::string> turn_id_;
    std::optional<std::string> drane_session_id_;
    std::optional<std::string> resume_id_;
    std::optional<std::string> vendor_path_;
    std::optional<int> last_exit_;
    std::uint64_t control_seq_ = 0;
    std::uint64_t rpc_seq_ = 10;
    std::uint64_t turns_started_ = 0;
    bool interrupted_ = false;
    bool mismatch_reported_ = false;
    bool located_ = false;
    std::vector<std::string> last_argv_;  // the command line of the last start
};

}  // namespace quon
