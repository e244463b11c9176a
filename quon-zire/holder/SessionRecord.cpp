#include "quon-zire/holder/SessionRecord.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <nlohmann/json.hpp>

#include "quon-zera/JsonWriter.h"
#include "quon-zire/common/HolderVersion.h"

namespace quon {

std::string terminal_state_word(const HolderState& state, SteadyTime now) {
    if (state.exit) return "exited";
    if (state.attention) return "waiting";
    if (!state.last_output_instant) return "idle";
    return now - *state.last_output_instant < std::chrono::milliseconds(1500) ? "working" : "idle";
}

nlohmann::json status_snapshot(const HolderState& state) {
    using nlohmann::json;
    json record = json::object();
    std::string word;
    json command = json::array();
    std::int64_t pid = state.child;
    std::optional<std::int64_t> exit = state.exit;
    if (state.lane) {
        LaneSummary summary = state.lane->summary();
        word = summary.state;
        for (const auto& part : summary.command) command.push_back(part);
        pid = summary.pid;
        exit = summary.exit_code;
        state.lane->add_record_members(record);
        record["cli_answers"] = state.allow_cli_answers;
    } else {
        word = terminal_state_word(state, std::chrono::steady_clock::now());
        for (const auto& part : state.command) command.push_back(part);
    }
    record["boot_id"] = state.boot_id;
    record["bytes_per_sec"] = static_cast<std::int64_t>(state.bytes_per_sec);
    record["cols"] = state.cols;
    record["command"] = std::move(command);
    record["created_at"] = state.created_at;
    record["crew"] = state.crew;
    record["cwd"] = state.cwd;
    if (state.effort) record["effort"] = *state.effort;
    if (exit) record["exit_code"] = *exit;
    record["holder"] = std::string(kHolderBanner);
    record["holder_pid"] = static_cast<std::int64_t>(::getpid());
    record["id"] = state.id;
    record["lane"] = state.lane ? "agent" : "raw";
    if (state.last_output_at) record["last_output_at"] = *state.last_output_at;
    record["last_seen"] = now_secs();
    if (state.mode) record["mode"] = *state.mode;
    if (state.model) record["model"] = *state.model;
    record["pid"] = pid;
    if (state.recovered_from) record["recovered_from"] = *state.recovered_from;
    record["rows"] = state.rows;
    record["schema"] = kRecordSchema;
    record["signals"] = state.signals;
    record["state"] = word;
    json actors = json::array();
    std::int64_t read_only = 0;
    for (const Viewer& viewer : state.viewers) {
        if (viewer.role == ViewerRole::viewer) ++read_only;
        if (viewer.role == ViewerRole::legacy) continue;
        actors.push_back({{"actor", viewer.actor ? json(*viewer.actor) : json(nullptr)},
                          {"role", std::string(role_word(viewer.role))},
                          {"viewer", viewer.number}});
    }
    record["viewer_actors"] = std::move(actors);
    record["viewers"] = static_cast<std::int64_t>(state.viewers.size());
    record["viewers_read_only"] = read_only;
    return record;
}

std::string record_text(const nlohmann::json& record) {
    std::string text;
    if (!write_json(record, text)) text = "{}";
    return text;
}

void write_session_record(const SessionPaths& paths, const std::string& text) {
    int fd = ::open(paths.record_tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    bool closed = ::close(fd) == 0;
    if (done == text.size() && closed) std::rename(paths.record_tmp.c_str(), paths.record.c_str());
}

}  // namespace quon
