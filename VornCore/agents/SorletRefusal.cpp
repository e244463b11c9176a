/*
 * Walks the tail of a transcript from its newest line backwards and returns the first refusal that
 * yields a usable name. A line must contain the tool's prefix and then prove to be a tool-result
 * record before either pattern runs over it. The patterns see the raw JSON line, with its escapes
 * still in place. Within one line the not-armed message is tried before the Keychain one, and a
 * line that gives no name from either hands over to the next older line.
 */
#include "VornCore/agents/SorletRefusal.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "VornCore/text/IcuRegex.h"
#include "VornCore/text/TextLines.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

// The one capture group holds the comma-separated names and stops short of the dash before "arm
// with". That dash may arrive as the character itself, as its six-character JSON escape or as
// hyphens, because the line is matched undecoded.
const IcuRegex& notArmedPattern() {
    static const IcuRegex re(
        R"re(sorlet: refusing to prompt \(stdin is not a tty\); \d+ name\(s\) not armed for unattended reads: ([A-Za-z0-9_][A-Za-z0-9_, ]*?)\s*(?:—|\\u2014|-)+ arm with)re");
    return re;
}

const IcuRegex& keychainPattern() {
    static const IcuRegex re(R"re(sorlet: ([A-Za-z0-9_]+): the Keychain ACL layer would prompt)re");
    return re;
}

// A line the tool's output came in: a transcript row carrying tool results, or a lane's tool-result
// record. Anything else (an agent's reply, a user's prompt quoting the message) is not the tool.
bool isToolOutput(std::string_view line) {
    // Checked before parsing, so a line without the marker costs no JSON work.
    if (line.find("tool_result") == std::string_view::npos) return false;
    // Exceptions are off: a line that is not whole JSON, such as one cut by the start of the tail,
    // comes back discarded and is rejected.
    auto row = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
    if (row.is_discarded() || !row.is_object()) return false;
    auto type = row.find("type");
    if (type != row.end() && *type == "tool_result") return true;
    auto message = row.find("message");
    if (message == row.end() || !message->is_object()) return false;
    auto content = message->find("content");
    if (content == message->end() || !content->is_array()) return false;
    return std::any_of(content->begin(), content->end(), [](const nlohmann::json& item) {
        auto t = item.is_object() ? item.find("type") : item.end();
        return item.is_object() && t != item.end() && *t == "tool_result";
    });
}

}  // namespace

bool SorletRefusal::isPlainName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

std::optional<SorletRefusal> SorletRefusal::last(std::string_view transcriptTail, size_t lines) {
    auto window = TextLines::last(UnicodeText::split(transcriptTail, '\n', false), lines);
    for (auto it = window.rbegin(); it != window.rend(); ++it) {
        std::string_view line = *it;
        if (line.find("sorlet: ") == std::string_view::npos || !isToolOutput(line)) continue;
        auto armed = notArmedPattern().all(line);
        // When one record holds several such messages, the last one supplies the names.
        if (!armed.empty() && armed.back().groups[1]) {
            std::vector<std::string> names;
            for (std::string_view piece : UnicodeText::split(*armed.back().groups[1], ',', false)) {
                std::string name = TextLines::trimmed(piece);
                // A piece that is not a plain name is dropped without rejecting the rest: "A_KEY,
                // B C" gives just A_KEY.
                if (isPlainName(name)) names.push_back(std::move(name));
            }
            if (!names.empty()) return SorletRefusal{Kind::notArmed, std::move(names)};
        }
        // Unlike the not-armed case, this gathers the name from each match in the line, in order
        // of appearance and without duplicates.
        std::vector<std::string> names;
        for (const auto& m : keychainPattern().all(line))
            if (m.groups[1] && std::find(names.begin(), names.end(), *m.groups[1]) == names.end())
                names.push_back(*m.groups[1]);
        if (!names.empty()) return SorletRefusal{Kind::keychainACL, std::move(names)};
    }
    return std::nullopt;
}

}  // namespace vorn
