/*
 * Turns the words of a tab command into a tab index, an answer value or a reply text, without
 * touching a tab itself. The target functions return an index into the list they were given, so it
 * holds only while that list keeps its order. No match is an empty optional, left to the caller to
 * report.
 */
#include "VornCore/agenttile/TabCommands.h"

#include <nlohmann/json.hpp>

#include "VornCore/text/UnicodeText.h"

namespace vorn::TabCommands {

// Because name and pid are tested together, list order decides: with pid 42 on the first tab and a
// second tab named "42", the word "42" picks the first.
std::optional<size_t> endTarget(const std::vector<Named>& tabs, const std::string& word) {
    const std::string upper = UnicodeText::upper(word);
    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].name == upper || std::to_string(tabs[i].pid) == word) return i;
    return std::nullopt;
}

std::optional<size_t> laneTarget(const std::vector<Named>& tabs, const std::string& word) {
    const std::string upper = UnicodeText::upper(word);
    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].hasLane && (tabs[i].name == upper || tabs[i].name == upper + "\u00B7S")) return i;
    return std::nullopt;
}

// Both sides are folded here, so a mixed-case name is found too; the other two rules compare the
// stored name as it stands.
std::optional<size_t> drillTarget(const std::vector<Named>& tabs, const std::string& word) {
    const std::string folded = UnicodeText::lower(word);
    for (size_t i = 0; i < tabs.size(); ++i)
        if (UnicodeText::lower(tabs[i].name) == folded) return i;
    return std::nullopt;
}

std::optional<long long> decimal(const std::string& value) {
    size_t i = 0;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) ++i;
    // Rejects an empty value and a lone sign. At most 18 digits fit a 64-bit integer, so `stoll`
    // below cannot overflow and throw.
    if (i == value.size() || value.size() - i > 18) return std::nullopt;
    for (size_t j = i; j < value.size(); ++j)
        if (value[j] < '0' || value[j] > '9') return std::nullopt;
    return std::stoll(value);
}

std::string laneAnswer(const std::vector<std::string>& list, const std::string& value) {
    auto n = decimal(value);
    // The lower bound is checked before the cast, which would turn a negative number into a huge
    // index. With three entries "2" sends the second, while "0" and "4" are sent as typed.
    if (n && *n >= 1 && static_cast<size_t>(*n) <= list.size()) return list[static_cast<size_t>(*n - 1)];
    return value;
}

// "pending" and "refused" are present in every reply, as null when there is nothing to tell.
nlohmann::json laneFields(const std::string& tab, const std::string& state, int64_t lastSeq,
                          const std::optional<AgentStream::Item>& pending, const std::optional<std::string>& refused) {
    nlohmann::json out{{"tab", UnicodeText::upper(tab)}, {"state", state}, {"last_seq", lastSeq}};
    if (pending)
        out["pending"] = {{"kind", pending->tag}, {"text", pending->text}, {"options", pending->options},
                          {"answers", pending->answers}};
    else
        out["pending"] = nullptr;
    out["refused"] = refused ? nlohmann::json(*refused) : nlohmann::json(nullptr);
    return out;
}

std::string endReply(const std::string& name) {
    return "ending " + name + " \u2014 /exit (a structured lane gets quon's kill); never forced from the CLI";
}

std::string notExitedReply(const std::string& name, const std::string& state) {
    return name + " is " + state + ", not exited \u2014 End & Restart from its tab menu";
}

// A lane outranks `fresh`, and the session id is shown only when neither is set.
std::string restartReply(const std::string& name, bool lane, bool fresh, const std::optional<std::string>& sessionId) {
    std::string suffix = lane ? " (new structured session)"
                         : fresh ? " (new conversation)"
                                 : " (resume " + sessionId.value_or("?") + ")";
    return "restarting " + name + suffix;
}

}  // namespace vorn::TabCommands
