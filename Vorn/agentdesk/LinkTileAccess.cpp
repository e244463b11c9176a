// The agent tile as the terminal sessions reach it: open only while the desk that owns
// it has made it.
#include "Vorn/agents/TermSessions.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/agentdesk/LinkDesk.h"

namespace vorn {

LinkTile* TermSessions::linkTile() {
    auto* desk = dynamic_cast<LinkDesk*>(agentDesk.get());
    return desk ? desk->link.get() : nullptr;
}

}  // namespace vorn
