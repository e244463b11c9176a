/*
 * Hands the words of the verb unchanged to the live manager's thoughts, or refuses with noManager
 * when there is no manager.
 */
#include "Vorn/control/ThoughtVerb.h"

#include "Vorn/agents/DeskAgents.h"
#include "Vorn/thoughts/Thoughts.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {

CommandResult thoughtVerb(const std::vector<std::string>& words, DeskControl& desk) {
    auto wm = desk.manager();
    if (!wm) return CommandResult::refusal(ReplyCode::noManager, "window manager unavailable");
    return deskAgents(*wm).thoughts().cli(words);
}

}  // namespace vorn
