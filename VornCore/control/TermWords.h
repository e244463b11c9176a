#pragma once
// The pure half of the `term` verb: which sub-verb the first word names, how flags and targets are
// read from the words, the `new` split, key bytes in hexadecimal, finding a board agent or a
// recoverable session by a word, the rows of a move plan and the steps of an idle watch.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "VornCore/bridge/BridgeAgent.h"
#include "VornCore/agents/SessionLedger.h"
#include "VornCore/agents/TermZera.h"

namespace vorn::TermWords {

using Words = std::vector<std::string>;

// The sub-verbs in matching order ("derodadode" is `multi`).
const std::vector<std::string_view>& subVerbs();
// The sub-verb the word names (exact and case-sensitive), with "derodadode" answered as "multi".
std::optional<std::string_view> match(std::string_view word);
// The code-2 text of an unknown sub-verb.
extern const std::string_view kUsage;

bool hasFlag(const Words& words, std::string_view flag);
// The first word that is not a flag.
std::optional<std::string> target(const Words& words);
// The words from `from` on, joined by single blanks.
std::string joined(const Words& words, size_t from);
// The word at `i`, "" past the end.
const std::string& at(const Words& words, size_t i);

// `new`: the words before the first "--" are options, those after it the command.
struct NewWords {
    Words options;
    Words command;
    bool operator==(const NewWords&) const = default;
};
NewWords splitNew(const Words& words);
// The option word after the first `flag`; none when absent or last.
std::optional<std::string> option(const Words& options, std::string_view flag);
// A leading "~" made the home folder.
std::string expandHome(const std::string& path, const std::string& home);

// Key bytes: an even, non-zero number of hexadecimal digits (either case), two to a byte; anything
// else (a sign, a blank, an odd digit) refuses the whole word.
std::optional<Bytes> hexBytes(std::string_view hex);

// The board agent a word names: by pid or label first, then by project name; the index in `board`.
std::optional<size_t> findAgent(const std::vector<BridgeAgent>& board, std::string_view word);
// Every agent whose pid or label is the word (no project-name fallback), for `move`.
std::vector<size_t> moveCandidates(const std::vector<BridgeAgent>& board, std::string_view word);
// {"agent", "pid", "moves", "why_not"} of one candidate given its move blocker.
nlohmann::json planRow(const BridgeAgent& agent, const std::optional<std::string>& blocker);
// Whether a move blocker can never clear while the agent lives (it is held elsewhere for good).
bool permanentBlocker(std::string_view blocker);

// The recoverable sessions a word names: its session id begins with the word, or its name is the
// word upper-cased.
std::vector<size_t> resumeMatches(const std::vector<SessionLedger::Entry>& entries, std::string_view word);

// `answer`: "submit" (any case) is 1000, a whole number n ≥ 1 is n − 1; none for anything else.
std::optional<int> answerIndex(std::string_view value);

// `bridge view NAME`: the side and panel a name chooses ("STATUS-R" is the right STATUS).
struct BridgeChoice {
    std::optional<std::string> left;
    std::optional<std::string> right;
    bool operator==(const BridgeChoice&) const = default;
};
std::optional<BridgeChoice> bridgeView(std::string_view upperName);

// One step of a `move --when-idle` watch, checked every 3 s.
enum class IdleStep { gone, move, giveUp, again };
inline constexpr double kIdleInterval = 3.0;
inline constexpr int kIdleLastCount = 600;
IdleStep idleStep(bool found, const std::optional<std::string>& blocker, int count);

}  // namespace vorn::TermWords
