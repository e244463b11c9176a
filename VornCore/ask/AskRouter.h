#pragma once
// Where a question to the computer goes: a message for a named agent, a new agent session, a link
// from an agent's transcript, a video for the TV tile, the end of the conversation, nothing, or a
// query for the desk-reading tool. Pure: the same question and agent list always give the same route.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vorn::AskRouter {

struct Route {
    enum class Case { dispatch, start, openLink, kesp, tv, close, empty };
    Case kind = Case::empty;
    // dispatch: the agent as listed; openLink: the agent, when one was named.
    std::optional<std::string> agent;
    // dispatch: the text as typed; kesp: the cleaned question; tv: the text holding a link, or none
    // for the link on the clipboard.
    std::optional<std::string> text;
    std::string harness;  // start, lower case
    std::string project;  // start, as typed
    int index = 0;        // openLink, 1 = the first choice

    static Route dispatch(std::string agent, std::string text);
    static Route start(std::string harness, std::string project);
    static Route openLink(std::optional<std::string> agent, int index);
    static Route kesp(std::string query);
    static Route tv(std::optional<std::string> text);
    static Route close() { return {Case::close}; }
    static Route empty() { return {Case::empty}; }

    // The case name with its values, e.g. `dispatch(agent: "claude", text: "run the tests")`.
    std::string describe() const;
    bool operator==(const Route&) const = default;
};

Route route(std::string_view question, const std::vector<std::string>& agents);
// Upper-cased (full mapping), keeping letters, marks and digits only: "Claude-2" gives "CLAUDE2".
std::string key(std::string_view text);
// Only a transcription marker: bracketed or starred sound descriptions with nothing spoken around them.
bool isNonSpeech(std::string_view text);
// The agent named by the words at `start` (two-word names first): its listed name and the words taken.
std::optional<std::pair<std::string, int>> agentAt(const std::vector<std::string>& words, std::size_t start,
                                                  const std::vector<std::string>& agents);

const std::unordered_set<std::string>& closers();

}  // namespace vorn::AskRouter
