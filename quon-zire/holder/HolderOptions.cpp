/*
 * Splits the words at the first free "--" and then reads the holder's options from the front part
 * only. An id that passes is_session_id is the one required option. A missing id or an unknown
 * agent word ends parsing with exit code 2, while the other options keep their defaults when
 * absent.
 */
#include "quon-zire/holder/HolderOptions.h"

#include <algorithm>

#include "quon-zire/common/ArgumentList.h"
#include "quon-zire/common/SessionId.h"

namespace quon {

namespace {

// Has to name every option that parse_holder_options reads with a value; a missing one would let
// its value "--" end the options.
bool takes_value(const std::string& word) {
    for (const char* option : {"--id", "--crew", "--agent", "--cwd", "--resume", "--recovered-from"})
        if (word == option) return true;
    return false;
}

}  // namespace

Result<HolderOptions, HolderFatal> parse_holder_options(std::vector<std::string> all) {
    HolderOptions options;
    // The holder's own options stand before the command: the first "--" that is no option's value
    // ends them, and the command keeps every word after it ("claude --resume ID" resumes).
    size_t end = all.size();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] == "--") {
            end = i;
            break;
        }
        // Steps over the value: in "--cwd -- -- ls" the word at 1 is skipped and the one at 2 sets
        // end. An option standing last has no value to skip.
        if (takes_value(all[i]) && i + 1 < all.size()) ++i;
    }
    std::vector<std::string> args(all.begin(), all.begin() + static_cast<long>(end));
    std::optional<std::vector<std::string>> command;
    // A closing "--" still yields a command, an empty one, so the leftover words are not used in
    // its place.
    if (end < all.size()) command.emplace(all.begin() + static_cast<long>(end) + 1, all.end());
    auto id = take_flag_value(args, "--id");
    if (!id || !is_session_id(*id)) return unexpected(HolderFatal{"--id <hex, ≤16> required", 2});
    options.id = *id;
    if (auto crew = take_flag_value(args, "--crew")) options.crew = *crew;
    options.allow_cli_answers = take_switch(args, "--allow-cli-answers");
    if (auto agent = take_flag_value(args, "--agent")) {
        options.agent = agent_kind_from_word(*agent);
        if (!options.agent)
            return unexpected(HolderFatal{"--agent " + *agent + ": expected claude, codex, grok or drane", 2});
    }
    options.cwd = take_flag_value(args, "--cwd");
    options.resume = take_flag_value(args, "--resume");
    options.recovered_from = take_flag_value(args, "--recovered-from");
    options.remainder = command ? std::move(*command) : std::move(args);
    return options;
}

}  // namespace quon
