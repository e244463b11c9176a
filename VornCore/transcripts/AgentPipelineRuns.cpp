// The latest run of each pipeline stage in an agent's transcript rows: shell commands that name a
// stage (or the project gate tool) start runs; their results and background task notifications
// settle them; refused commands are taken back as if they never started.
#include <map>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "VornCore/transcripts/TranscriptRows.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/transcripts/AgentFeed.h"
#include "VornCore/transcripts/AgentPipeline.h"
#include "VornCore/transcripts/AgentStream.h"
#include "VornCore/transcripts/ToolBlocks.h"

namespace vorn::AgentPipeline {
namespace U = UnicodeText;

namespace {

// Seconds between 1970-01-01 and 2001-01-01, the reference date of the derived coding.
constexpr double referenceEpoch = 978307200.0;

// Negative for moments before 2001. The subtraction relies on the clock of Date counting from
// 1970.
double referenceSeconds(Date d) {
    return std::chrono::duration<double>(d.time_since_epoch()).count() - referenceEpoch;
}

// Reverses referenceSeconds: the offset is added while the value is still in seconds, then the sum
// is scaled to milliseconds. Anything but a number gives no date.
std::optional<Date> fromReferenceSeconds(const Json& v) {
    if (!v.is_number()) return std::nullopt;
    return IsoDate::fromMilliseconds((v.get<double>() + referenceEpoch) * 1000.0);
}

// The run of numeric or "-" characters at the start of the text, read as a signed decimal integer.
std::optional<std::int64_t> leadingInteger(std::string_view text) {
    // `end` marks the end of the last accepted character, so "12 tests" gives 12 and "abc" leaves
    // it at 0, which means no number.
    std::size_t i = 0, end = 0;
    while (i < text.size()) {
        std::size_t at = i;
        // U::next moves `i` past a whole character, which may take several bytes, so its start is
        // remembered to step back to.
        char32_t c = U::next(text, i);
        if (!(c == '-' || U::isNumeric(c))) {
            i = at;
            break;
        }
        end = i;
    }
    long long value;
    if (end == 0 || !U::parseInt64(text.substr(0, end), value)) return std::nullopt;
    return value;
}

}  // namespace

// Dates and exit code are left out when absent, and runFromJson reads a missing member as absent,
// so the two functions must keep the same member names.
Json toJson(const Run& run) {
    Json j = Json::object();
    j["stage"] = rawValue(run.stage);
    j["state"] = rawValue(run.state);
    if (run.at) j["at"] = referenceSeconds(*run.at);
    if (run.ended) j["ended"] = referenceSeconds(*run.ended);
    j["command"] = run.command;
    if (run.exit) j["exit"] = *run.exit;
    j["runs"] = run.runs;
    j["failures"] = run.failures;
    return j;
}

// Stage, state, command and both counts are required, and an unknown stage or state name rejects
// the whole run. The dates and the exit code are optional: one of the wrong type is left absent
// and does not reject the run.
std::optional<Run> runFromJson(const Json& j) {
    const std::string* stage = JsonPick::string(j, "stage");
    const std::string* state = JsonPick::string(j, "state");
    const std::string* command = JsonPick::string(j, "command");
    auto runs = JsonPick::integral(j, "runs");
    auto failures = JsonPick::integral(j, "failures");
    if (!stage || !state || !command || !runs || !failures) return std::nullopt;
    auto s = fromRaw<Stage>(*stage);
    auto st = fromRaw<State>(*state);
    if (!s || !st) return std::nullopt;
    // Filled by position: stage, state, start, end, command, exit code, runs, failures. A change
    // to the field order of Run must be followed here.
    Run run{*s, *st, std::nullopt, std::nullopt, *command, std::nullopt, *runs, *failures};
    if (const Json* at = JsonPick::member(j, "at")) run.at = fromReferenceSeconds(*at);
    if (const Json* ended = JsonPick::member(j, "ended")) run.ended = fromReferenceSeconds(*ended);
    if (const Json* exit = JsonPick::member(j, "exit")) run.exit = JsonPick::integral(*exit);
    return run;
}

// The phrase must open the text, so "Exit code 2" followed by output gives 2, while the same
// phrase further down gives nothing.
std::optional<std::int64_t> exitCode(std::string_view text) {
    static constexpr std::string_view prefix = "Exit code ";
    if (!U::startsWith(text, prefix)) return std::nullopt;
    return leadingInteger(text.substr(prefix.size()));
}

// Recognizes by its opening words a result saying that the command was not carried out. runs()
// asks this only for a failed result without an exit code.
bool refused(std::string_view text) {
    for (std::string_view p : {"Permission for", "PreToolUse:", "<tool_use_error>", "The user doesn't want", "User rejected"})
        if (U::startsWith(text, p)) return true;
    return false;
}

// Looks first at the prompt of an attachment, whatever the row's type, then at the message of a
// user row, whose content is either one string or a list of blocks. Blocks with the marker are
// joined by line breaks and the others left out, so one text can hold several notifications.
std::optional<std::string> notificationText(const Json& row) {
    static constexpr std::string_view marker = "<task-notification>";
    if (const Json* attachment = JsonPick::object(row, "attachment"))
        if (const std::string* prompt = JsonPick::string(*attachment, "prompt"); prompt && U::contains(*prompt, marker))
            return *prompt;
    const std::string* type = JsonPick::string(row, "type");
    const Json* message = JsonPick::object(row, "message");
    if (!type || *type != "user" || !message) return std::nullopt;
    const Json* content = JsonPick::member(*message, "content");
    if (!content) return std::nullopt;
    if (content->is_string()) {
        const auto& text = content->get_ref<const std::string&>();
        return U::contains(text, marker) ? std::optional<std::string>(text) : std::nullopt;
    }
    if (!JsonPick::isObjectList(*content)) return std::nullopt;
    std::string joined;
    bool any = false;
    for (const auto& block : *content) {
        const std::string* text = JsonPick::string(block, "text");
        if (!text || !U::contains(*text, marker)) continue;
        if (any) joined += '\n';
        joined += *text;
        any = true;
    }
    return any ? std::optional<std::string>(joined) : std::nullopt;
}

// Cuts the text at each marker and reads one notice from each piece, so the tags of one
// notification cannot be taken for those of the next. A piece without a tool use id or with an
// unlisted status gives no notice.
std::vector<Notice> notifications(std::string_view text) {
    static constexpr std::string_view marker = "<task-notification>";
    std::vector<Notice> out;
    std::size_t at = text.find(marker);
    while (at != std::string_view::npos) {
        std::size_t start = at + marker.size();
        std::size_t next = text.find(marker, start);
        std::string_view piece = text.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
        // Has to move on before the `continue` lines below, or a skipped piece would be read again
        // without end.
        at = next;
        auto id = AgentStream::tagged(piece, "tool-use-id");
        if (!id) continue;
        auto statusTag = AgentStream::tagged(piece, "status");
        std::string status = statusTag ? U::lower(*statusTag) : "";
        std::optional<std::int64_t> exit;
        // The number follows the ten characters of the phrase: "failed with exit code 1" gives 1.
        if (std::size_t phrase = piece.find("exit code "); phrase != std::string_view::npos)
            exit = leadingInteger(piece.substr(phrase + 10));
        State state;
        // A task can complete and still fail: "completed" with exit code 1 is a failure, and with
        // 0 or no code a pass.
        if (status == "completed") state = exit && *exit != 0 ? State::failed : State::passed;
        else if (status == "failed") state = State::failed;
        else if (status == "killed" || status == "stopped" || status == "cancelled") state = State::stopped;
        else continue;
        out.push_back({*id, state, exit});
    }
    return out;
}

namespace {

// The run a stage shows now, with the id of the command that started it. The id tells whether a
// late result still belongs to the shown run or a newer command has taken the stage over.
struct Latest {
    std::string id;
    Run run;
};

// The working tables of one call of runs().
class Tracker {
public:
    // Makes the command the latest run of each of its stages and counts the start. What it pushes
    // out is copied first, because takeBack() needs it to undo the start.
    void start(const std::string& id, const std::vector<Stage>& stages, std::optional<Date> at, const std::string& label) {
        open_[id] = stages;
        auto& displaced = displaced_[id];
        // An id started a second time must not keep the copies from its first start.
        displaced.clear();
        for (Stage s : stages)
            if (auto found = latest_.find(s); found != latest_.end()) displaced[s] = found->second;
        for (Stage s : stages) {
            ++tally_[s].first;
            // The last two values only fill their places; result() puts the counts of the tally
            // there.
            latest_[s] = Latest{id, Run{s, State::running, at, std::nullopt, label, std::nullopt, 1, 0}};
        }
    }

    bool isOpen(const std::string& id) const { return open_.count(id) > 0; }

    // Ignores an id that is not open, so a second result for one command is not counted twice. A
    // failure counts even when a newer command has taken the stage over, but the shown run changes
    // only while it still belongs to this id.
    void settle(const std::string& id, State state, std::optional<std::int64_t> exit, std::optional<Date> at) {
        auto found = open_.find(id);
        if (found == open_.end()) return;
        // Copied because erasing the entry destroys the list the loop below still needs.
        std::vector<Stage> stages = found->second;
        if (state != State::running) {
            open_.erase(found);
            displaced_.erase(id);
        }
        for (Stage s : stages) {
            if (state == State::failed) ++tally_[s].second;
            auto latest = latest_.find(s);
            if (latest == latest_.end() || latest->second.id != id) continue;
            Run& run = latest->second.run;
            run.state = state;
            run.exit = exit;
            run.ended = state == State::running ? std::nullopt : at;
        }
    }

    // Undoes start(): if A passed a test and B is then refused, A is shown again and the count
    // falls from 2 to 1. A stage that a newer command has taken over is left alone, count
    // included.
    void takeBack(const std::string& id) {
        auto found = open_.find(id);
        if (found == open_.end()) return;
        auto& displaced = displaced_[id];
        for (Stage s : found->second) {
            auto latest = latest_.find(s);
            if (latest == latest_.end() || latest->second.id != id) continue;
            if (auto back = displaced.find(s); back != displaced.end()) latest->second = back->second;
            else latest_.erase(latest);
            if (auto t = tally_.find(s); t != tally_.end()) --t->second.first;
        }
        open_.erase(found);
        displaced_.erase(id);
    }

    // Gives at most one run per stage, in the order of the enum cases, and fills in the counts
    // over all rows.
    std::vector<Run> result() const {
        std::vector<Run> out;
        for (Stage s : allCases<Stage>()) {
            auto latest = latest_.find(s);
            if (latest == latest_.end()) continue;
            Run run = latest->second.run;
            auto t = tally_.find(s);
            run.runs = t != tally_.end() && t->second.first >= 1 ? t->second.first : 1;
            run.failures = t != tally_.end() ? t->second.second : 0;
            out.push_back(std::move(run));
        }
        return out;
    }

private:
    // Commands still waiting for their outcome, by tool use id; settling or taking back removes
    // them.
    std::unordered_map<std::string, std::vector<Stage>> open_;
    std::map<Stage, Latest> latest_;
    // For each open command, the runs it pushed out, kept only until its outcome is known.
    std::unordered_map<std::string, std::map<Stage, Latest>> displaced_;
    // Starts first, failures second; a new entry begins with both at zero.
    std::map<Stage, std::pair<std::int64_t, std::int64_t>> tally_;
};

}  // namespace

// Goes through the rows once, in order, since a command must be started before its result can
// settle it. A background command shows the long way: its tool use starts the run, its first
// result leaves it open, and a later notification settles it.
std::vector<Run> runs(const std::vector<TranscriptRow>& rows) {
    Tracker tracker;
    for (const auto& row : rows) {
        const Json& d = row.d;
        const std::string* ts = JsonPick::string(d, "timestamp");
        std::optional<Date> at = ts ? IsoDate::parse(*ts) : std::nullopt;
        // Comes before the type check because a notification can sit in an attachment row, which
        // that check skips.
        if (auto text = notificationText(d))
            for (const auto& notice : notifications(*text)) tracker.settle(notice.id, notice.state, notice.exit, at);
        const std::string* type = JsonPick::string(d, "type");
        if (!type || (*type != "assistant" && *type != "user")) continue;
        auto onUse = [&](const ToolBlocks::ToolUse& use) {
            // Without an id no result could be matched to the run.
            if (!use.id) return;
            std::vector<Stage> stages;
            std::string label;
            const std::string* command = JsonPick::string(use.input, "command");
            if (use.name == "Bash" && command) {
                stages = classify(*command);
                const std::string* description = JsonPick::string(use.input, "description");
                // The description is preferred to the command as label, and only its first line is
                // used.
                auto line = AgentFeed::firstLine(std::string_view(description ? *description : *command));
                label = line ? *line : "shell";
            } else if (U::endsWith(use.name, "vell_gate_run")) {
                stages = {Stage::test};
                const std::string* gate = JsonPick::string(use.input, "name");
                label = "vell gate " + (gate ? *gate : std::string("run"));
            }
            // Commands without a stage are not started, so isOpen() turns their results away
            // later.
            if (!stages.empty()) tracker.start(*use.id, stages, at, label);
        };
        auto onResult = [&](const ToolBlocks::ToolResult& result) {
            if (!result.useId || !tracker.isOpen(*result.useId)) return;
            const std::string& id = *result.useId;
            std::string text = AgentFeed::resultText(result.content).value_or("");
            // The interrupted flag belongs to the row, not to the single result block.
            const Json* toolUseResult = JsonPick::object(d, "toolUseResult");
            bool interrupted =
                toolUseResult && JsonPick::boolean(*toolUseResult, "interrupted") == std::optional<bool>(true);
            // The command is still at work, so its run stays open for the notification.
            if (U::startsWith(text, "Command running in background")) return;
            if (result.failed) {
                // An exit code proves that the command ran, so it is asked for first and outweighs
                // the interrupted flag. Only a failure without one can be a refusal.
                if (auto code = exitCode(text)) tracker.settle(id, State::failed, code, at);
                else if (refused(text)) tracker.takeBack(id);
                else tracker.settle(id, interrupted ? State::stopped : State::failed, std::nullopt, at);
            } else if (interrupted) {
                tracker.settle(id, State::stopped, std::nullopt, at);
            } else {
                tracker.settle(id, State::passed, 0, at);
            }
        };
        ToolBlocks::walk(d, onUse, onResult);
    }
    return tracker.result();
}

}  // namespace vorn::AgentPipeline
