/*
 * Decides what a pill's code does without doing it: the facts go in and a plan comes out, with
 * kind none when nothing applies. The order of the tests is the rule: a pinned prompt wins, then a
 * lane's pending item, then keys for a terminal.
 */
#include "VornCore/agenttile/AnswerRoute.h"

namespace vorn::AnswerRoute {

// Returns a reference into pending, which must outlive its use.
const std::vector<std::string>& answerList(const AgentStream::Item& pending) {
    if (pending.tag == "PERMIT" && !pending.answers.empty()) return pending.answers;
    return pending.options;
}

Plan plan(const Facts& f) {
    using K = Plan::Kind;
    const int code = f.code;
    // Checked before the waiting test, so a pinned prompt can be answered in any state.
    if (f.promptTag) {
        if (*f.promptTag == "SORLET" && f.currentValid) return {K::sorlet};
        if (*f.promptTag == "PICK") return {K::picker};
        if (*f.promptTag == "SCREEN") return {K::screen};
    }
    if (code >= 9 && code <= 999) return {};
    if (!f.currentValid || f.state != "waiting") return {};
    if (f.hasLane && f.lanePending) {
        const auto& item = *f.lanePending;
        if (code == kSubmit) return {};
        Plan p;
        p.requestId = item.requestId.value_or("");
        if (code == kType || code == kChat) {
            p.kind = code == kType ? K::laneType : K::laneChat;
            return p;
        }
        const auto& list = answerList(item);
        if (code < 0 || static_cast<size_t>(code) >= list.size()) return {};
        p.kind = K::laneAnswer;
        p.answer = list[static_cast<size_t>(code)];
        return p;
    }
    const bool open = f.question && f.question->open;
    if (open && (code == kType || code == kChat)) {
        // The extra choices are numbered after the options: with 3 options type is 4 and chat is
        // 5; with 8, chat would be 10, which no single digit can send.
        const size_t digit = f.question->options.size() + (code == kType ? 1 : 2);
        if (digit > 9) return {K::tooMany};
        Plan p;
        p.kind = code == kType ? K::typeKeys : K::chatKeys;
        p.keys = {static_cast<uint8_t>('0' + digit)};
        return p;
    }
    if (open && f.question->multi) {
        // 27 91 67 is the escape sequence of the Right arrow and 13 is Return.
        if (code == kSubmit) return {K::submit, "", "", {27, 91, 67, 13}};
        if (code < 0 || code > 8) return {};
        Plan p;
        p.kind = K::tick;
        p.keys = {static_cast<uint8_t>('1' + code)};
        p.ticking = !f.ticked.count(code);
        if (static_cast<size_t>(code) < f.question->options.size()) p.option = f.question->options[size_t(code)];
        return p;
    }
    // Reached without an open question too; code 0 sends "1" and code 8 sends "9".
    if (code < 0 || code > 8) return {};
    Plan p;
    p.kind = K::single;
    p.keys = {static_cast<uint8_t>('1' + code)};
    return p;
}

}  // namespace vorn::AnswerRoute
