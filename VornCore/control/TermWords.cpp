/*
 * Interprets the words of the `term` verb without acting on them: results are values, indices or
 * views that the caller carries out. match settles the sub-verb, and small readers such as target,
 * option and splitNew pick flags and operands out of the remaining words. The lookups return
 * positions in the caller's vector, so these hold only while that vector is unchanged. idleStep
 * keeps no state either; the caller passes the count in on each check.
 */
#include "VornCore/control/TermWords.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "VornCore/text/UnicodeText.h"

namespace vorn::TermWords {

const std::string_view kUsage =
    "usage: vorn term new [--crew NAME] [--cwd DIR] [-- cmd\u2026] | new --agent <grok|codex|drane|agy|shell> "
    "[--cwd DIR] | list | attach <id> | kill <id> | link <pid|name> | bridge [open|close|status|toggle] | "
    "view <name> | files [open|close|status] | review [list|send|clear] | multi [open|close|status|toggle] | "
    "structured [DIR] | restart <tab|pid> [--fresh] | screen <holder-id> | move <name|pid>|--idle [--yes] "
    "[--when-idle] | resume <session-id|name> [--fresh] | lane <tab> say|answer|model|mode <value\u2026>|interrupt | "
    "drill <tab> <agent-id>|back | hail|mode|model|answer <agent> <value> | commands <agent> | "
    "find <agent> <text\u2026>";

const std::vector<std::string_view>& subVerbs() {
    static const std::vector<std::string_view> verbs{
        "new",  "list",    "attach", "link",  "multi", "derodadode", "commands", "structured", "move",  "resume",
        "link-holder", "screen", "links", "ghost", "end", "restart", "lane",   "keys",  "drill", "find",
        "mode", "model",   "effort", "answer", "hail", "review",     "files",    "bridge",     "kill"};
    return verbs;
}

// The returned view points at a string literal, not at `word`, so it may outlive the argument.
std::optional<std::string_view> match(std::string_view word) {
    for (auto v : subVerbs())
        if (v == word) return v == "derodadode" ? std::string_view("multi") : v;
    return std::nullopt;
}

bool hasFlag(const Words& words, std::string_view flag) {
    return std::find(words.begin(), words.end(), flag) != words.end();
}

// A flag here is a word beginning with "--", so "-x" counts as a target. The value after a flag is
// not skipped: "--cwd /tmp abc" yields "/tmp".
std::optional<std::string> target(const Words& words) {
    for (const auto& w : words)
        if (w.rfind("--", 0) != 0) return w;
    return std::nullopt;
}

std::string joined(const Words& words, size_t from) {
    std::string out;
    for (size_t i = from; i < words.size(); ++i) {
        if (i > from) out.push_back(' ');
        out += words[i];
    }
    return out;
}

// Returns a reference, so the word past the end has to be a static string; a reference to a local
// one would dangle.
const std::string& at(const Words& words, size_t i) {
    static const std::string none;
    return i < words.size() ? words[i] : none;
}

NewWords splitNew(const Words& words) {
    // Only the first "--" splits and is dropped; a later one stays in the command. Without any,
    // all words are options and the command is empty.
    auto dash = std::find(words.begin(), words.end(), "--");
    NewWords out;
    out.options.assign(words.begin(), dash);
    if (dash != words.end()) out.command.assign(dash + 1, words.end());
    return out;
}

std::optional<std::string> option(const Words& options, std::string_view flag) {
    auto it = std::find(options.begin(), options.end(), flag);
    // The end test must come first, since `it + 1` is not valid on the end iterator.
    if (it == options.end() || it + 1 == options.end()) return std::nullopt;
    return *(it + 1);
}

std::string expandHome(const std::string& path, const std::string& home) {
    if (!path.empty() && path[0] == '~') return home + path.substr(1);
    return path;
}

std::optional<Bytes> hexBytes(std::string_view hex) {
    // The even length is what keeps hex[i + 1] inside the text in the loop below.
    if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    Bytes out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // The first digit is the high half: "1b" gives 1 * 16 + 11 = 27.
        out.push_back(uint8_t(hi * 16 + lo));
    }
    return out;
}

namespace {

// The pid is compared as text, so "007" does not name pid 7. The label is compared with the
// upper-cased word, which makes the match ignore case only for labels that are themselves
// upper-case.
bool pidOrLabel(const BridgeAgent& a, std::string_view word, const std::string& upperWord) {
    return std::to_string(a.record.pid) == word || a.label() == upperWord;
}

}  // namespace

std::optional<size_t> findAgent(const std::vector<BridgeAgent>& board, std::string_view word) {
    const std::string upperWord = UnicodeText::upper(word);
    // Two separate passes, so that a pid or label further down the board wins over a project name
    // nearer the top. Within a pass the first match wins.
    for (size_t i = 0; i < board.size(); ++i)
        if (pidOrLabel(board[i], word, upperWord)) return i;
    for (size_t i = 0; i < board.size(); ++i)
        if (AgentRecord::projectName(board[i].record.cwd) == upperWord) return i;
    return std::nullopt;
}

std::vector<size_t> moveCandidates(const std::vector<BridgeAgent>& board, std::string_view word) {
    const std::string upperWord = UnicodeText::upper(word);
    std::vector<size_t> out;
    for (size_t i = 0; i < board.size(); ++i)
        if (pidOrLabel(board[i], word, upperWord)) out.push_back(i);
    return out;
}

nlohmann::json planRow(const BridgeAgent& agent, const std::optional<std::string>& blocker) {
    return {{"agent", agent.label()},
            {"pid", agent.record.pid},
            {"moves", !blocker.has_value()},
            {"why_not", blocker.value_or("")}};
}

bool permanentBlocker(std::string_view blocker) {
    static constexpr std::string_view tail = " can't be driven from Vorn";
    // The size test guards the subtraction, which would wrap round for a blocker shorter than the
    // tail and make substr throw.
    return blocker == "already in Vorn" ||
           (blocker.size() >= tail.size() && blocker.substr(blocker.size() - tail.size()) == tail);
}

std::vector<size_t> resumeMatches(const std::vector<SessionLedger::Entry>& entries, std::string_view word) {
    const std::string upperWord = UnicodeText::upper(word);
    std::vector<size_t> out;
    // The id prefix is compared as typed, case included, while the name is compared with the
    // upper-cased word.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].sessionId.rfind(word, 0) == 0 || entries[i].name == upperWord) out.push_back(i);
    return out;
}

std::optional<int> answerIndex(std::string_view value) {
    if (UnicodeText::lower(value) == "submit") return 1000;
    // At most nine digits, so n stays at or below 999999999 and cannot overflow an int.
    if (value.empty() || value.size() > 9) return std::nullopt;
    int n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    // Choices are counted from 1 by the user and from 0 in the result: "3" gives 2, and "0" is
    // refused.
    if (n < 1) return std::nullopt;
    return n - 1;
}

std::optional<BridgeChoice> bridgeView(std::string_view name) {
    static const std::vector<std::string_view> left{"STATUS", "CONTROL", "PROCESS", "DATA"};
    static const std::vector<std::string_view> right{"AGENT", "METRICS", "STATUS"};
    // STATUS is in both lists and the left one is searched first, so the right panel needs this
    // name of its own.
    if (name == "STATUS-R") return BridgeChoice{std::nullopt, "STATUS"};
    if (std::find(left.begin(), left.end(), name) != left.end()) return BridgeChoice{std::string(name), std::nullopt};
    if (std::find(right.begin(), right.end(), name) != right.end()) return BridgeChoice{std::nullopt, std::string(name)};
    return std::nullopt;
}

// The order of the tests matters: a blocker that has cleared leads to a move even at the last
// count. Otherwise a permanent blocker gives up at once, and a passing one at count 600, about 30
// minutes at 3 s a step.
IdleStep idleStep(bool found, const std::optional<std::string>& blocker, int count) {
    if (!found) return IdleStep::gone;
    if (!blocker) return IdleStep::move;
    if (count >= kIdleLastCount || permanentBlocker(*blocker)) return IdleStep::giveUp;
    return IdleStep::again;
}

}  // namespace vorn::TermWords
