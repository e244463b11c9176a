/*
 * Turns transcript rows into a short feed of tagged lines, and supplies the tool tags, summaries
 * and text helpers the feed is built from. entriesFromRows sorts each row into an API error, a
 * compaction mark, a plain prompt or a list of blocks, and ToolBlocks::walk hands the blocks to
 * callbacks that append entries. A tool's tag comes from knownTag, else from its name split into
 * words; its summary comes from formSummary, else from inputText. Two further readers use the same
 * rows: title searches them backwards, and pending matches tool uses with results. No state
 * outlives a call.
 */
#include "VornCore/transcripts/AgentFeed.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "VornCore/text/TerminalEscapes.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/transcripts/ApiError.h"
#include "VornCore/transcripts/ToolBlocks.h"
#include "VornCore/transcripts/TranscriptRows.h"

namespace vorn::AgentFeed {
namespace U = UnicodeText;

// A line never has more characters than bytes, so the size test spares most lines the count. max
// must be at least 1, since max - 1 is unsigned. At 160, a line of 161 characters keeps 159 and
// gains the ellipsis.
std::string cut(std::string_view line, std::size_t max) {
    if (line.size() <= max || U::characterCount(line) <= max) return std::string(line);
    std::string out(U::characterPrefix(line, max - 1));
    out += "\u2026";
    return out;
}

std::string shown(std::string_view text) {
    static constexpr std::string_view open = "<tool_use_error>", close = "</tool_use_error>";
    // Escape sequences go first, because one in the middle of a marker would keep the search from
    // finding it.
    std::string plain = TerminalEscapes::stripped(text);
    if (plain.find(open) == std::string::npos) return plain;
    std::string out;
    out.reserve(plain.size());
    std::string_view rest = plain;
    while (!rest.empty()) {
        std::size_t at = rest.find(open);
        if (at == std::string_view::npos) {
            out += rest;
            break;
        }
        out += rest.substr(0, at);
        rest.remove_prefix(at + open.size());
        std::size_t end = rest.find(close);
        // When the closing marker is missing, end is npos: substr then takes all that is left and
        // the next line empties rest, which ends the loop.
        out += rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + close.size());
    }
    return out;
}

// A row without the flag yields an empty optional, which differs from true, so only an explicit
// true counts.
bool metaRow(const Json& row) { return JsonPick::boolean(row, "isMeta") == std::optional<bool>(true); }

bool compactionRow(const Json& row) { return JsonPick::boolean(row, "isCompactSummary") == std::optional<bool>(true); }

bool interruptMarker(std::string_view text) {
    // The closing bracket is left out of the prefix, so markers that go on after "user" match as
    // well.
    return U::startsWith(U::trimWhite(text), "[Request interrupted by user");
}

std::optional<std::string> firstLine(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    // Cleaning comes before splitting, so a first line made only of escape sequences counts as
    // blank. A blank first line gives nothing; later lines are not tried.
    std::string plain = shown(*text);
    auto pieces = U::splitLineBreaks(plain);
    if (pieces.empty()) return std::nullopt;
    std::string_view first = U::trimSpaces(pieces.front());
    if (first.empty()) return std::nullopt;
    return cut(first, 160);
}

namespace {

// Names match exactly, including case. An empty result is what sends label and tag on to splitting
// the name into words.
std::optional<std::string> knownTag(std::string_view name) {
    if (name == "Bash") return "BASH";
    if (name == "Read") return "READ";
    if (name == "Edit" || name == "MultiEdit" || name == "NotebookEdit") return "EDIT";
    if (name == "Write") return "WRITE";
    if (name == "Grep" || name == "Glob") return "SCAN";
    if (name == "WebFetch" || name == "WebSearch") return "NET";
    if (name == "Agent" || name == "Task") return "CREW";
    if (U::startsWith(name, "mcp__")) return "LINK";
    return std::nullopt;
}

bool asciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
// Digits count as small letters here, so a capital after a digit opens a new word: "S3Upload"
// splits into "S3" and "Upload".
bool asciiLower(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// A tool name's words: split at "_", "-", "." and blanks, before a capital that follows a small
// letter or digit, and before the last capital of a run that a small letter follows ("HTTPFetch").
std::vector<std::string_view> nameWords(std::string_view name) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    // Empty stretches are dropped, so leading or doubled separators produce no empty words.
    auto close = [&](std::size_t end) {
        if (end > start) words.push_back(name.substr(start, end - start));
    };
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '_' || c == '-' || c == '.' || c == ' ') {
            close(i);
            // The separator belongs to neither word, so the next one starts after it.
            start = i + 1;
        } else if (i > start && asciiUpper(c) &&
                   (asciiLower(name[i - 1]) || (asciiUpper(name[i - 1]) && i + 1 < name.size() && asciiLower(name[i + 1])))) {
            // The capital itself opens the next word, so start stays on it. In "HTTPFetch" this
            // happens at index 4, where "F" follows a capital and precedes a small letter, giving
            // "HTTP" and "Fetch".
            close(i);
            start = i;
        }
    }
    close(name.size());
    return words;
}

}  // namespace

// Has no length limit, unlike tag. A name made only of separators gives an empty label.
std::string label(std::string_view name) {
    if (auto known = knownTag(name)) return *known;
    std::string out;
    for (std::string_view word : nameWords(name)) {
        if (!out.empty()) out += ' ';
        out += U::upper(word);
    }
    return out;
}

std::string fitWords(std::string_view label, const std::function<bool(std::string_view)>& fits) {
    if (fits(label)) return std::string(label);
    std::string_view words;
    // Tries the prefix before each blank, growing word by word, and stops at the first that does
    // not fit. It therefore relies on `fits` refusing everything longer than a text it has
    // refused.
    for (std::size_t blank = label.find(' '); blank != std::string_view::npos; blank = label.find(' ', blank + 1)) {
        if (!fits(label.substr(0, blank))) break;
        words = label.substr(0, blank);
    }
    if (!words.empty()) return std::string(words);
    const std::string_view first = label.substr(0, label.find(' '));
    // Not even the first word fits, so it is shortened one character at a time. The count stops at
    // 1 even if `fits` still refuses, so a label with a first word never comes back empty.
    std::size_t count = U::characterCount(first);
    while (count > 1 && !fits(U::characterPrefix(first, count))) --count;
    return std::string(U::characterPrefix(first, count));
}

std::string tag(std::string_view name) {
    // The known words have at most five characters and need no fitting. Others do: "ExitPlanMode"
    // becomes "EXIT PLAN MODE", of which "EXIT PLAN" fits in 10.
    if (auto known = knownTag(name)) return *known;
    return fitWords(label(name), [](std::string_view words) { return U::characterCount(words) <= tagCharacters; });
}

namespace {

std::string lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    // The trimming above leaves one slash for a path made only of slashes; without this case the
    // result would be empty. "/a/b/" gives "b".
    if (path == "/") return "/";
    std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The paths of a codex file change: "changes" as a list of objects with a "path", or as an object
// keyed by path.
std::string changedPaths(const Json& input) {
    const Json* changes = JsonPick::member(input, "changes");
    std::vector<std::string> paths;
    if (changes && changes->is_array()) {
        for (const auto& change : *changes)
            if (const std::string* p = change.is_object() ? JsonPick::string(change, "path") : nullptr) paths.push_back(*p);
    } else if (changes && changes->is_object()) {
        for (const auto& [path, change] : changes->items()) paths.push_back(path);
    }
    std::string joined;
    for (const auto& p : paths) {
        if (!joined.empty()) joined += ", ";
        joined += p;
    }
    // No usable path leaves this empty, which formSummary takes as the sign to show the tool's
    // name.
    return cut(joined, 160);
}

// A codex command: a text, or an argument list joined by blanks.
std::optional<std::string> commandLine(const Json& input) {
    const Json* command = JsonPick::member(input, "command");
    if (!command) return std::nullopt;
    if (command->is_string()) return firstLine(std::string_view(command->get_ref<const std::string&>()));
    if (!command->is_array()) return std::nullopt;
    std::string joined;
    for (const auto& word : *command) {
        // One element that is not text discards the whole command, so a list with a gap in it is
        // never shown as if complete.
        if (!word.is_string()) return std::nullopt;
        if (!joined.empty()) joined += ' ';
        joined += word.get_ref<const std::string&>();
    }
    return firstLine(std::string_view(joined));
}

std::string mcpSummary(std::string_view name, const Json& input) {
    auto pieces = U::split(name, '_', false);
    std::string words;
    // Starts at 1 to leave out the leading "mcp" piece, so the summary opens with the words after
    // it.
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        if (!words.empty()) words += ' ';
        words += pieces[i];
    }
    // The order sets the priority: the first of these members that holds a string is shown, cut to
    // 60 characters, and the rest are ignored.
    for (const char* key : {"id", "query", "path", "name", "file", "url"}) {
        if (const std::string* v = JsonPick::string(input, key)) return words + " \u00B7 " + cut(*v, 60);
    }
    return words;
}

}  // namespace

namespace {

// The summary of a tool the feed has a form for; none for other tools.
std::optional<std::string> formSummary(std::string_view name, const Json& input) {
    auto str = [&](const char* key) -> const std::string* { return JsonPick::string(input, key); };
    if (name == "Bash") {
        const std::string* chosen = str("description");
        // Only a missing description brings in the command. A description whose first line is
        // blank ends in "shell".
        if (!chosen) chosen = str("command");
        auto line = chosen ? firstLine(std::string_view(*chosen)) : std::nullopt;
        return line ? *line : "shell";
    }
    if (name == "Read" || name == "Edit" || name == "MultiEdit" || name == "Write" || name == "NotebookEdit") {
        const std::string* p = str("file_path");
        return p ? lastPathComponent(*p) : std::string(name);
    }
    if (name == "Grep" || name == "Glob") {
        const std::string* p = str("pattern");
        return p ? *p : std::string(name);
    }
    if (name == "WebFetch") {
        const std::string* p = str("url");
        return p ? *p : "fetch";
    }
    if (name == "WebSearch") {
        const std::string* p = str("query");
        return p ? *p : "search";
    }
    if (name == "Agent" || name == "Task") {
        const std::string* p = str("description");
        auto line = p ? firstLine(std::string_view(*p)) : std::nullopt;
        return line ? *line : "subagent";
    }
    if (U::startsWith(name, "mcp__")) return mcpSummary(name, input);
    if (name == "commandExecution" || name == "command_execution") {
        auto line = commandLine(input);
        return line ? *line : std::string(name);
    }
    if (name == "fileChange" || name == "file_change") {
        std::string paths = changedPaths(input);
        return paths.empty() ? std::string(name) : paths;
    }
    // A codex MCP tool call is named after its tool (or "mcpToolCall" when it names none) and keeps
    // its server and tool beside its arguments.
    const std::string* server = str("server");
    const std::string* tool = str("tool");
    // A "server" member alone is not enough, as another tool may have an argument of that name:
    // the tool's name must be a generic MCP one or equal "tool". Server "github" with tool
    // "get_issue" gives "github · get_issue"; without a tool the server stands alone.
    if (server && !server->empty() && (name == "mcpToolCall" || name == "mcp_tool_call" || (tool && *tool == name)))
        return tool ? *server + " \u00B7 " + *tool : *server;
    return std::nullopt;
}

// A to-do list's items, one a line, each after the mark of its state: done, under way, still to do.
std::optional<std::string> todoLines(const Json& input) {
    const Json* todos = JsonPick::objectList(input, "todos");
    if (!todos) return std::nullopt;
    std::string out;
    for (const Json& todo : *todos) {
        const std::string* content = JsonPick::string(todo, "content");
        auto line = content ? firstLine(std::string_view(*content)) : std::nullopt;
        // Items without a usable first line are left out, and a list with none left gives no text
        // instead of an empty one.
        if (!line) continue;
        const std::string* status = JsonPick::string(todo, "status");
        // A missing or unknown status gets a neutral dot, so the item still shows. summary finds
        // the item under way by the "▸" at the start of its line, so that mark must change in both
        // places.
        const std::string_view state = !status                     ? "\u00B7"
                                       : *status == "completed"   ? "\u2713"
                                       : *status == "in_progress" ? "\u25B8"
                                       : *status == "pending"     ? "\u25CB"
                                                                  : "\u00B7";
        if (!out.empty()) out += '\n';
        out.append(state).append(" ").append(*line);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::string> inputText(std::string_view name, const Json& input) {
    // A to-do list does not go on to the members below, even when it yields nothing.
    if (name == "TodoWrite") return todoLines(input);
    // The members that carry what a call is about, the prose ones first.
    static constexpr const char* mainKeys[] = {
        "plan",  "summary", "description", "message", "content", "prompt",    "text", "question", "subject",
        "title", "query",   "command",     "url",     "file_path", "path",    "pattern", "skill", "team_name",
        "name",  "recipient", "to",        "task_id", "taskId",  "shell_id",  "bash_id",
    };
    for (const char* key : mainKeys) {
        const std::string* value = JsonPick::string(input, key);
        if (!value) continue;
        std::string text = shown(U::trimWhite(*value));
        // Tested again after cleaning, since a value made only of escape sequences or markup
        // becomes blank there. A blank value passes the turn on: a blank "description" beside a
        // "query" of "x" gives "x".
        if (!U::trimWhite(text).empty()) return text;
    }
    return std::nullopt;
}

// Gives one line where toolText gives the main text whole. For a to-do list reading "✓ a", "▸ b"
// the result is "▸ b"; with no item under way it is the first item.
std::string summary(std::string_view name, const Json& input) {
    if (auto form = formSummary(name, input)) return *form;
    auto text = inputText(name, input);
    if (text && name == "TodoWrite") {
        // The item under way, when one is.
        for (std::string_view line : U::splitLineBreaks(*text))
            if (U::startsWith(line, "\u25B8")) return std::string(line);
    }
    auto line = text ? firstLine(std::string_view(*text)) : std::nullopt;
    return line ? *line : std::string(name);
}

std::string toolText(std::string_view name, const Json& input) {
    if (auto form = formSummary(name, input)) return *form;
    if (auto text = inputText(name, input)) return *text;
    return std::string(name);
}

// A plain string is returned whole, but of a list only the first block with a "text" string is
// used; later text blocks are ignored.
std::optional<std::string> resultText(const Json* content) {
    if (!content) return std::nullopt;
    if (content->is_string()) return content->get<std::string>();
    if (!JsonPick::isObjectList(*content)) return std::nullopt;
    for (const auto& block : *content)
        if (const std::string* t = JsonPick::string(block, "text")) return *t;
    return std::nullopt;
}

namespace {

// A missing or unreadable timestamp gives an entry without a time; the entry itself is kept.
std::optional<Date> rowTime(const Json& d) {
    const std::string* ts = JsonPick::string(d, "timestamp");
    return ts ? IsoDate::parse(*ts) : std::nullopt;
}

// Text that opens with "<" or with the interrupt marker is not counted as a prompt. Trimming first
// keeps leading blanks from hiding either sign.
std::optional<std::string> hailLine(std::string_view text) {
    std::string_view trimmed = U::trimWhite(text);
    if (trimmed.empty() || trimmed.front() == '<' || interruptMarker(trimmed)) return std::nullopt;
    return firstLine(trimmed);
}

}  // namespace

Feed entriesFromRows(const std::vector<TranscriptRow>& rows, std::size_t limit) {
    Feed feed;
    // The API error the agent is retrying on: a newer one takes its place, the next reply ends it.
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    // Index of the one API error entry in the feed, or `none`. It stays valid because entries are
    // only appended after it, and the trim to the limit waits until the loop is over.
    std::size_t apiError = none;
    auto endApiError = [&] {
        // The error need not be the last entry, as user rows may have followed it, so it is erased
        // by position and the later entries move up.
        if (apiError != none) feed.entries.erase(feed.entries.begin() + static_cast<std::ptrdiff_t>(apiError));
        apiError = none;
    };
    for (const auto& row : rows) {
        const Json& d = row.d;
        const std::string* type = JsonPick::string(d, "type");
        if (!type) continue;
        // Checked before the filter on row types, so a notice is found whatever type its row has.
        if (auto notice = ApiError::fromRow(d)) {
            endApiError();
            // Taken after the old error is erased and before the new one is added; in any other
            // order it would point at the wrong entry.
            apiError = feed.entries.size();
            feed.entries.push_back({rowTime(d), "FAULT", cut(ApiError::oneLine(*notice), 160)});
            continue;
        }
        bool user = *type == "user";
        if (!user && *type != "assistant") continue;
        const Json* message = JsonPick::object(d, "message");
        if (!message) continue;
        // Comes after the message check, so an assistant row without a message object does not end
        // the error. One with a message does, even if it adds no entry.
        if (!user) endApiError();
        auto at = rowTime(d);
        if (user && metaRow(d)) continue;
        if (user && compactionRow(d)) {
            feed.entries.push_back({at, "COMPACT", "conversation compacted"});
            continue;
        }
        const Json* content = JsonPick::member(*message, "content");
        if (user && content && content->is_string()) {
            // The string goes straight to hailLine, which trims first, so a prompt that begins
            // with empty lines still shows here, unlike a text block in the list form.
            if (auto line = hailLine(content->get_ref<const std::string&>())) feed.entries.push_back({at, "HAIL", *line});
            continue;
        }
        auto onText = [&](const std::string& text) {
            // A block whose first line is blank gives nothing, even when later lines hold text.
            auto line = firstLine(std::string_view(text));
            if (!line) return;
            if (!user) feed.entries.push_back({at, "SAYS", *line});
            else if (auto hail = hailLine(text)) feed.entries.push_back({at, "HAIL", *hail});
        };
        auto onUse = [&](const ToolBlocks::ToolUse& use) {
            feed.entries.push_back({at, tag(use.name), summary(use.name, use.input)});
        };
        auto onResult = [&](const ToolBlocks::ToolResult& result) {
            // Successful results add nothing; the entry of the tool use already stands for the
            // call.
            if (!result.failed) return;
            auto text = resultText(result.content);
            auto line = text ? firstLine(std::string_view(*text)) : std::nullopt;
            feed.entries.push_back({at, "FAULT", line ? *line : "tool error"});
        };
        ToolBlocks::walk(d, onUse, onResult, onText);
    }
    // Trimmed last, so an erased API error takes up no place in the limit. The oldest entries go:
    // with 10 entries and a limit of 4, the first 6.
    if (feed.entries.size() > limit)
        feed.entries.erase(feed.entries.begin(), feed.entries.end() - static_cast<std::ptrdiff_t>(limit));
    // Searches all the rows, so a title from before the kept entries is still found.
    feed.title = title(rows);
    return feed;
}

Feed entriesFromJSONL(std::string_view jsonl, std::size_t limit) {
    return entriesFromRows(AgentStream::rows(jsonl), limit);
}

std::optional<std::string> title(const std::vector<TranscriptRow>& rows) { return title({}, rows); }

std::optional<std::string> title(const std::vector<TranscriptRow>& head, const std::vector<TranscriptRow>& tail) {
    // A summary row names the last message of the conversation it sums up: only a summary of a
    // conversation in these rows is this session's; the others are of sessions this one went on from.
    // The rows' messages are gathered at the first summary row met.
    std::optional<std::unordered_set<std::string_view>> messages;
    // Tail before head, each from its end, makes one backward walk over the joined run. The first
    // hit is thus the latest title, whether from an "ai-title" or a "summary" row.
    for (const std::vector<TranscriptRow>* part : {&tail, &head})
        for (auto it = part->rbegin(); it != part->rend(); ++it) {
            const std::string* type = JsonPick::string(it->d, "type");
            if (!type) continue;
            if (*type == "ai-title") {
                if (const std::string* t = JsonPick::string(it->d, "aiTitle")) return *t;
            } else if (*type == "summary") {
                const std::string* leaf = JsonPick::string(it->d, "leafUuid");
                const std::string* t = JsonPick::string(it->d, "summary");
                if (!leaf || !t) continue;
                if (!messages) {
                    // The set holds views into the strings of the rows, which outlive it, so no
                    // identifier is copied.
                    messages.emplace();
                    // Both ends are gathered, since a summary in the head may name a message that
                    // appears only in the tail.
                    for (const std::vector<TranscriptRow>* rows : {&head, &tail})
                        for (const auto& row : *rows)
                            if (const std::string* uuid = JsonPick::string(row.d, "uuid")) messages->insert(*uuid);
                }
                if (messages->contains(*leaf)) return *t;
            }
        }
    return std::nullopt;
}

// Replays the transcript: each tool use opens an entry under its id and its result removes it. Of
// those still open at the end, the one started last is returned.
std::optional<Entry> pending(std::string_view jsonl) {
    std::unordered_map<std::string, Entry> open;
    std::vector<std::string> order;
    for (std::string_view line : U::split(jsonl, '\n', false)) {
        // A cheap text test that spares parsing lines that cannot hold a tool use or a tool
        // result.
        if (!U::contains(line, "tool_")) continue;
        auto d = JsonPick::parseObject(line);
        if (!d) continue;
        auto at = rowTime(*d);
        auto onUse = [&](const ToolBlocks::ToolUse& use) {
            // Without an id no result could ever close the use, and it would seem to wait forever.
            if (!use.id) return;
            const Json* questions = JsonPick::objectList(use.input, "questions");
            const std::string* question =
                questions && !questions->empty() ? JsonPick::string(questions->front(), "question") : nullptr;
            // A use that asks questions shows the first one whole under ASK; any other gets the
            // same tag and summary as in the feed.
            open[*use.id] = question ? Entry{at, "ASK", *question} : Entry{at, tag(use.name), summary(use.name, use.input)};
            order.push_back(*use.id);
        };
        auto onResult = [&](const ToolBlocks::ToolResult& result) {
            if (result.useId) open.erase(*result.useId);
        };
        ToolBlocks::walk(*d, onUse, onResult);
    }
    // The map has no order of its own, so the list of ids supplies it; ids already closed are
    // simply not found. After uses A, B, C and results for C and A, this returns B.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        auto found = open.find(*it);
        if (found != open.end()) return found->second;
    }
    return std::nullopt;
}

}  // namespace vorn::AgentFeed
