/*
 * Finds a session's subagents and what they were started for. File names in the folder derived
 * from the transcript's path give the ids, and the session's own lines give the description, type
 * and model of the call that started one. A teammate is described instead by the first row of its
 * prompt. CallLines filters a session that arrives in pieces down to the lines that mention a
 * wanted id or a Task or Agent call, the same kinds of line that metaFromSession looks for.
 */
#include "VornCore/agenttile/SubagentFiles.h"

#include <algorithm>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "VornCore/text/UnicodeText.h"
#include "VornCore/transcripts/AgentFeed.h"
#include "VornCore/transcripts/Json.h"

namespace vorn::SubagentFiles {

namespace U = UnicodeText;

std::optional<std::string> folder(std::string_view transcript) {
    if (!U::endsWith(transcript, ".jsonl")) return std::nullopt;
    // The 6 is the length of ".jsonl": "a/b.jsonl" becomes "a/b/subagents".
    return std::string(transcript.substr(0, transcript.size() - 6)) + "/subagents";
}

// Only letters, digits, "_" and "-" pass, so an accepted id has no slash or dot and stays a single
// part of a path.
bool plainId(std::string_view id) {
    if (id.empty() || id.size() > 128) return false;
    for (char c : id)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

std::vector<std::string> ids(const std::vector<std::string>& names) {
    // A subagent may have both files: "agent-a1.jsonl" and "agent-a1.meta.json" give the one id
    // "a1". The set drops the repeat and returns the ids sorted, whatever the order of the names.
    std::set<std::string> found;
    for (std::string_view name : names) {
        if (!U::startsWith(name, "agent-") || U::startsWith(name, "agent-acompact-")) continue;
        std::string_view rest = name.substr(6);
        for (std::string_view suffix : {std::string_view(".meta.json"), std::string_view(".jsonl")})
            if (U::endsWith(rest, suffix)) {
                std::string_view id = rest.substr(0, rest.size() - suffix.size());
                if (plainId(id)) found.insert(std::string(id));
                break;
            }
    }
    return {found.begin(), found.end()};
}

namespace {

// The content blocks of a row's message.
const Json* blocks(const Json& row) {
    const Json* message = JsonPick::object(row, "message");
    if (!message) return nullptr;
    const Json* content = JsonPick::member(*message, "content");
    return content && content->is_array() ? content : nullptr;
}

}  // namespace

// Goes through the session once, collecting the Task and Agent calls by their id and looking for
// the first row that ties this subagent to a call. The call is looked up only after the loop, so
// the two may come in either order. The result is none when no row makes the tie or the call
// itself was not among the lines.
std::optional<Subagents::Meta> metaFromSession(std::string_view id, std::string_view sessionJsonl) {
    std::map<std::string, Json> calls;  // tool-use id -> input of a Task or Agent call
    std::optional<std::string> callId;
    for (std::string_view line : U::split(sessionJsonl, '\n', false)) {
        if (line.find('{') == std::string_view::npos) continue;
        auto row = JsonPick::parseObject(line);
        if (!row) continue;
        if (const Json* content = blocks(*row)) {
            for (const Json& block : *content) {
                if (!block.is_object()) continue;
                const std::string* type = JsonPick::string(block, "type");
                if (!type) continue;
                if (*type == "tool_use") {
                    const std::string* name = JsonPick::string(block, "name");
                    const std::string* useId = JsonPick::string(block, "id");
                    if (name && useId && (*name == "Task" || *name == "Agent")) {
                        const Json* input = JsonPick::object(block, "input");
                        // A call without an input object is stored as an empty one, so it is still
                        // found below and gives a Meta with its other fields at their defaults.
                        calls[*useId] = input ? *input : Json::object();
                    }
                } else if (*type == "tool_result" && !callId) {
                    // The subagent's id stands on the row while the id of the call stands in the
                    // block, so both must be read to make the tie.
                    const Json* result = JsonPick::object(*row, "toolUseResult");
                    const std::string* agent = result ? JsonPick::string(*result, "agentId") : nullptr;
                    const std::string* useId = JsonPick::string(block, "tool_use_id");
                    if (agent && useId && *agent == id) callId = *useId;
                }
            }
        }
        // A progress row also names the subagent and its parent call, which makes the tie before
        // any result has come. It is read from the row's data, so it stands outside the check for
        // message blocks. The first tie found is kept.
        if (!callId)
            if (const Json* data = JsonPick::object(*row, "data")) {
                const std::string* kind = JsonPick::string(*data, "type");
                const std::string* agent = JsonPick::string(*data, "agentId");
                const std::string* parent = JsonPick::string(*row, "parentToolUseID");
                if (kind && *kind == "agent_progress" && agent && *agent == id && parent) callId = *parent;
            }
    }
    if (!callId) return std::nullopt;
    auto call = calls.find(*callId);
    if (call == calls.end()) return std::nullopt;
    Subagents::Meta m;
    m.id = std::string(id);
    if (const std::string* v = JsonPick::string(call->second, "subagent_type")) m.type = *v;
    if (const std::string* v = JsonPick::string(call->second, "description")) m.description = *v;
    if (const std::string* v = JsonPick::string(call->second, "model")) m.model = *v;
    if (auto bg = JsonPick::boolean(call->second, "run_in_background")) m.background = *bg;
    m.toolUseId = *callId;
    return m;
}

namespace {

// The text a prompt row carries: its content as a string, or its first text block.
std::optional<std::string_view> promptText(const Json& row) {
    const Json* message = JsonPick::object(row, "message");
    const Json* content = message ? JsonPick::member(*message, "content") : nullptr;
    if (!content) return std::nullopt;
    if (content->is_string()) return std::string_view(content->get_ref<const std::string&>());
    if (!content->is_array()) return std::nullopt;
    for (const Json& block : *content)
        if (const std::string* text = block.is_object() ? JsonPick::string(block, "text") : nullptr) return std::string_view(*text);
    return std::nullopt;
}

// The subject of a task assignment a teammate's prompt carries as its body: the JSON object between
// the tag and "</teammate-message>", of type "task_assignment".
std::optional<std::string> assignedSubject(std::string_view body) {
    const std::size_t close = body.find("</teammate-message>");
    // Without a closing tag, close is npos and substr takes the whole rest, which must then parse
    // as an object by itself.
    auto object = JsonPick::parseObject(U::trimWhite(body.substr(0, close)));
    if (!object) return std::nullopt;
    const std::string* type = JsonPick::string(*object, "type");
    const std::string* subject = JsonPick::string(*object, "subject");
    if (!type || *type != "task_assignment" || !subject) return std::nullopt;
    return AgentFeed::firstLine(*subject);
}

}  // namespace

// Reads the opening tag of the prompt and takes its summary attribute, or the subject of the
// assignment in the body when there is no such attribute. Any other prompt gives none, as does a
// summary whose closing quote is absent from the tag.
std::optional<std::string> teammateSummary(std::string_view firstRow) {
    static constexpr std::string_view open = "<teammate-message", key = "summary=\"";
    auto row = JsonPick::parseObject(firstRow);
    if (!row) return std::nullopt;
    const auto text = promptText(*row);
    if (!text) return std::nullopt;
    const std::string_view prompt = U::trimWhite(*text);
    // The blank after the tag's name keeps a longer name that merely begins the same way from
    // matching. The size is compared first so that the index stays within the prompt.
    if (!U::startsWith(prompt, open) || prompt.size() == open.size() || prompt[open.size()] != ' ') return std::nullopt;
    const std::size_t tagEnd = prompt.find('>');
    const std::string_view tag = prompt.substr(0, tagEnd);
    // The attribute, not a "summary=" inside another attribute's value: it follows a blank.
    std::size_t at = tag.find(" " + std::string(key));
    if (at == std::string_view::npos) {
        // A teammate started by a task assignment has no summary: the task's subject tells it.
        if (tagEnd == std::string_view::npos) return std::nullopt;
        return assignedSubject(prompt.substr(tagEnd + 1));
    }
    // Skips the blank that was part of the search, then the key with its opening quote, so the
    // value of summary="Fix tests" starts at the F.
    const std::string_view value = tag.substr(at + 1 + key.size());
    const std::size_t end = value.find('"');
    if (end == std::string_view::npos) return std::nullopt;
    return AgentFeed::firstLine(value.substr(0, end));
}

// Looks at the raw text without parsing it, so a line is also kept when the words occur in some
// other place in it. The quotes around the names are part of the search, so a longer word such as
// "Tasks" does not count.
bool CallLines::keeps(std::string_view line) const {
    for (const auto& id : ids_)
        if (line.find(id) != std::string_view::npos) return true;
    return line.find("\"tool_use\"") != std::string_view::npos &&
           (line.find("\"Task\"") != std::string_view::npos || line.find("\"Agent\"") != std::string_view::npos);
}

// Pieces may be cut anywhere. A line is judged only once it is whole, since an id could lie across
// the cut: "ab\ncd" followed by "ef\n" gives the lines "ab" and "cdef".
void CallLines::feed(std::string_view bytes) {
    for (size_t nl; (nl = bytes.find('\n')) != std::string_view::npos; bytes.remove_prefix(nl + 1)) {
        const std::string_view piece = bytes.substr(0, nl);
        // With nothing carried over, the line lies whole in this piece and is judged in place,
        // without a copy.
        if (partial_.empty()) {
            if (keeps(piece)) kept_.append(piece).push_back('\n');
            continue;
        }
        partial_.append(piece);
        if (keeps(partial_)) kept_.append(partial_).push_back('\n');
        partial_.clear();
    }
    // What follows the last line break waits here for the next piece or for finish.
    partial_.append(bytes);
}

// Judges a last line that had no line break, then moves the kept text out, so it belongs after the
// last feed and is called once.
std::string CallLines::finish() {
    if (!partial_.empty() && keeps(partial_)) kept_.append(partial_);
    partial_.clear();
    return std::move(kept_);
}

}  // namespace vorn::SubagentFiles
