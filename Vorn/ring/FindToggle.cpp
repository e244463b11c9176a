// The find panel's toggle: the panel hung under an anchor, with the candidates of this moment.
#include "Vorn/ring/DeskNavigation.h"

#include "Vorn/input/FindPanel.h"

namespace vorn {

void DeskNavigation::toggleFindPanel(const CGRect& anchor) {
    if (!finder) finder = std::make_shared<FindPanel>();
    if (finder->isOpen()) return finder->toggle(anchor, {}, nullptr);
    std::weak_ptr<DeskNavigation> weak = weak_from_this();
    finder->toggle(anchor, findCandidates(), [weak](WindowID id, std::optional<int> tab) {
        if (auto self = weak.lock()) self->goTo(id, tab);
    });
}

}  // namespace vorn
