#include "quon-zire/holder/HolderOptions.h"

#include <algorithm>

#include "quon-zire/common/ArgumentList.h"
#include "quon-zire/common/SessionId.h"

namespace quon {

Result<HolderOptions, HolderFatal> parse_holder_options(std::vector<std::string> args) {
    HolderOptions options;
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
    if (auto dashes = std::find(args.begin(), args.end(), "--"); dashes != args.end())
        args.erase(args.begin(), dashes + 1);
    options.remainder = std::move(args);
    return options;
}

}  // namespace quon
