// The agent side's idea store, kept with the desk's host of it.
#include "Vorn/agentdesk/DeskThoughtsHost.h"
#include "Vorn/thoughts/Thoughts.h"
#include "Vorn/agents/DeskAgents.h"

namespace vorn {

Thoughts& DeskAgents::thoughts() {
    if (!thoughtsStore)
        thoughtsStore = Thoughts::make(makeDeskThoughtsHost(weak_from_this()), loop, Thoughts::defaultSidecarPath());
    return *thoughtsStore;
}

}  // namespace vorn
