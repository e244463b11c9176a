#pragma once
// What an answer code of a question pill (0…8 an option, 1000 submit, 1001 type, 1002 chat) does on
// the current tab: a pinned prompt's own action, an answer op on a lane, or digit and arrow keys
// typed into a terminal agent.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VornCore/agents/TermZera.h"
#include "VornCore/transcripts/AgentStream.h"

namespace vorn::AnswerRoute {

inline constexpr int kSubmit = 1000;
inline constexpr int kType = 1001;
inline constexpr int kChat = 1002;

struct Facts {
    int code = 0;
    std::optional<std::string> promptTag;  // the pinned prompt's tag
    bool currentValid = false;
    std::string state;
    bool hasLane = false;
    std::optional<AgentStream::Item> lanePending;
    // The newest transcript item of kind `ask` (a terminal tab's question).
    std::optional<AgentStream::Item> question;
    std::set<int> ticked;  // the question's ticked options
};

struct Plan {
    enum class Kind {
        none,
        sorlet,      // sorletAction(code)
        picker,      // pickerAnswer(code)
        screen,      // screenAnswer(code)
        laneType,    // typedAnswer = requestId; "TYPE YOUR ANSWER · ↵ SENDS IT"
        laneChat,    // "CHAT · <name> · ↵"
        laneAnswer,  // answer(requestId, answer); flash "ANSWERED · <ANSWER>"
        typeKeys,    // keys = the type digit
        chatKeys,    // keys = the chat digit
        tooMany,     // "TOO MANY OPTIONS FOR A DIGIT — USE THE TERMINAL"
        submit,      // keys Right, Return; ticks cleared at once
        tick,        // keys = digit; on success the tick flips
        single,      // keys = digit; the 1.2 s check follows
    };
    Kind kind = Kind::none;
    std::string requestId;
    std::string answer;
    Bytes keys;
    bool ticking = false;
    std::string option;  // the option label (tick), upper-cased by the caller
    bool operator==(const Plan&) const = default;
};

Plan plan(const Facts& facts);

// The answer a lane takes for a pending item: its `answers` for a PERMIT with answers, else its options.
const std::vector<std::string>& answerList(const AgentStream::Item& pending);

}  // namespace vorn::AnswerRoute
