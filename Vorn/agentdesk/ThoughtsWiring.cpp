// The window manager's idea store, kept with the desk's host of it.
#include "Vorn/agentdesk/DeskThoughtsHost.h"
#include "Vorn/thoughts/Thoughts.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

Thoughts& WindowManager::thoughts() {
    if (!thoughtsStore)
        thoughtsStore = Thoughts::make(makeDeskThoughtsHost(weak_from_this()), loop(), Thoughts::defaultSidecarPath());
    return *thoughtsStore;
}

}  // namespace vorn
