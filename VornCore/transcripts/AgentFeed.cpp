#include "VornCore/transcripts/AgentFeed.h"

#include <unordered_map>

#include "VornCore/text/UnicodeText.h"

namespace vorn::AgentFeed {
namespace U = UnicodeText;

std::string cut(std::string_view line, std::size_t max) {
    if (line.size() <= max || U::characterCount(line) <= max) return std::string(line);
    std::string out(U::characterPrefix(line, max - 1));
    out += "\u2026";
    return out;
}

std::optional<std::string> firstLine(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    auto pieces = U::splitLineBreaks(*text);
    if (pieces.empty()) return std::nullopt;
    std::string_view first = U::trimSpaces(pieces.front());
    if (first.empty()) return std::nullopt;
    return cut(first, 160);
}

std::string tag(std::string_view name) {
    if (name == "Bash") return "BASH";
    if (name == "Read") return "READ";
    if (name == "Edit" || name == "MultiEdit" || name == "NotebookEdit") return "EDIT";
    if (name == "Write") return "WRITE";
    if (name == "Grep" || name == "Glob") return "SCAN";
    if (name == "WebFetch" || name == "WebSearch") return "NET";
    if (name == "Agent" || name == "Task") return "CREW";
    if (U::startsWith(name, "mcp__")) return "LINK";
    return std::string(U::characterPrefix(U::upper(name), 6));
}

namespace {

std::string lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path == "/") return "/";
    std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string mcpSummary(std::string_view name, const Json& input) {
    auto pieces = U::split(name, '_', false);
    std::string words;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        if (!words.empty()) words += ' ';
        words += pieces[i];
    }
    for (const char* key : {"id", "query", "path", "name", "file", "url"}) {
        if (const std::string* v = JsonPick::string(input, key)) return words + " \u00B7 " + cut(*v, 60);
    }
    return words;
}

}  // namespace

std::string summary(std::string_view name, const Json& input) {
    auto str = [&](const char* key) -> const std::string* { return JsonPick::string(input, key); };
    if (name == "Bash") {
        const std::string* chosen = str("description");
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
    return std::string(name);
}

std::optional<std::string> resultText(const Json* content) {
    if (!content) return std::nullopt;
    if (content->is_string()) return content->get<std::string>();
    if (!JsonPick::isObjectList(*content)) return std::nullopt;
    for (const auto& block : *content)
        if (const std::string* t = JsonPick::string(block, "text")) return *t;
    return std::nullopt;
}

namespace {

const Json& emptyObject() {
    static const Json empty = Json::object();
    return empty;
}

std::optional<Date> rowTime(const Json& d) {
    const std::string* ts = JsonPick::string(d, "timestamp");
    return ts ? IsoDate::parse(*ts) : std::nullopt;
}

std::optional<std::string> hailLine(std::string_view text) {
    std::string_view trimmed = U::trimWhite(text);
    if (trimmed.empty() || trimmed.front() == '<') return std::nullopt;
    return firstLine(trimmed);
}

}  // namespace

Feed entriesFromRows(const std::vector<TranscriptRow>& rows, std::size_t limit) {
    Feed feed;
    for (const auto& row : rows) {
        const Json& d = row.d;
        const std::string* type = JsonPick::string(d, "type");
        if (!type) continue;
        if (*type == "ai-title") {
            if (const std::string* t = JsonPick::string(d, "aiTitle")) feed.title = *t;
            continue;
        }
        bool user = *type == "user";
        if (!user && *type != "assistant") continue;
        const Json* message = JsonPick::object(d, "message");
        if (!message) continue;
        auto at = rowTime(d);
        const Json* content = JsonPick::member(*message, "content");
        if (user && content && content->is_string()) {
            if (auto line = hailLine(content->get_ref<const std::string&>())) feed.entries.push_back({at, "HAIL", *line});
            continue;
        }
        if (!content || !JsonPick::isObjectList(*content)) continue;
        for (const auto& block : *content) {
            const std::string* btype = JsonPick::string(block, "type");
            if (!btype) continue;
            if (*btype == "text") {
                const std::string* text = JsonPick::string(block, "text");
                if (!text) continue;
                // A block whose first line is blank gives nothing, even when later lines hold text.
                auto line = firstLine(std::string_view(*text));
                if (!line) continue;
                if (!user) feed.entries.push_back({at, "SAYS", *line});
                else if (auto hail = hailLine(*text)) feed.entries.push_back({at, "HAIL", *hail});
            } else if (*btype == "tool_use") {
                const std::string* n = JsonPick::string(block, "name");
                std::string name = n ? *n : "TOOL";
                const Json* input = JsonPick::object(block, "input");
                feed.entries.push_back({at, tag(name), summary(name, input ? *input : emptyObject())});
            } else if (*btype == "tool_result") {
                if (JsonPick::boolean(block, "is_error") != std::optional<bool>(true)) continue;
                auto result = resultText(JsonPick::member(block, "content"));
                auto line = result ? firstLine(std::string_view(*result)) : std::nullopt;
                feed.entries.push_back({at, "FAULT", line ? *line : "tool error"});
            }
        }
    }
    if (feed.entries.size() > limit)
        feed.entries.erase(feed.entries.begin(), feed.entries.end() - static_cast<std::ptrdiff_t>(limit));
    return feed;
}

Feed entriesFromJSONL(std::string_view jsonl, std::size_t limit) {
    return entriesFromRows(AgentStream::rows(jsonl), limit);
}

std::optional<std::string> title(const std::vector<TranscriptRow>& rows) {
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const std::string* type = JsonPick::string(it->d, "type");
        if (!type || *type != "ai-title") continue;
        if (const std::string* t = JsonPick::string(it->d, "aiTitle")) return *t;
    }
    return std::nullopt;
}

std::optional<Entry> pending(std::string_view jsonl) {
    std::unordered_map<std::string, Entry> open;
    std::vector<std::string> order;
    for (std::string_view line : U::split(jsonl, '\n', false)) {
        if (!U::contains(line, "tool_")) continue;
        auto d = JsonPick::parseObject(line);
        if (!d) continue;
        const Json* message = JsonPick::object(*d, "message");
        const Json* content = message ? JsonPick::objectList(*message, "content") : nullptr;
        if (!content) continue;
        auto at = rowTime(*d);
        for (const auto& block : *content) {
            const std::string* btype = JsonPick::string(block, "type");
            if (!btype) continue;
            if (*btype == "tool_use") {
                const std::string* id = JsonPick::string(block, "id");
                if (!id) continue;
                const std::string* n = JsonPick::string(block, "name");
                std::string name = n ? *n : "TOOL";
                const Json* input = JsonPick::object(block, "input");
                const Json& in = input ? *input : emptyObject();
                const Json* questions = JsonPick::objectList(in, "questions");
                const std::string* question =
                    questions && !questions->empty() ? JsonPick::string(questions->front(), "question") : nullptr;
                Entry entry = question ? Entry{at, "ASK", *question} : Entry{at, tag(name), summary(name, in)};
                open[*id] = std::move(entry);
                order.push_back(*id);
            } else if (*btype == "tool_result") {
                if (const std::string* id = JsonPick::string(block, "tool_use_id")) open.erase(*id);
            }
        }
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        auto found = open.find(*it);
        if (found != open.end()) return found->second;
    }
    return std::nullopt;
}

}  // namespace vorn::AgentFeed
