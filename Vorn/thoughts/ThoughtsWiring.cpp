// The window manager's idea store and the `thought` verb's way to it.
#include "Vorn/thoughts/ThoughtsWiring.h"

#include "Vorn/thoughts/DeskThoughtsHost.h"
#include "Vorn/thoughts/Thoughts.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

Thoughts& WindowManager::thoughts() {
    if (!thoughtsStore)
        thoughtsStore = Thoughts::make(makeDeskThoughtsHost(weak_from_this()), loop(), Thoughts::defaultSidecarPath());
    return *thoughtsStore;
}

CommandResult thoughtVerb(const std::vector<std::string>& words, DeskControl& desk) {
    auto wm = desk.manager();
    if (!wm) return CommandResult::refusal(ReplyCode::noManager, "window manager unavailable");
    return wm->thoughts().cli(words);
}

}  // namespace vorn
