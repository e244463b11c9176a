// The desk's navigation part made with the manager, the action ring's navigator made on first use
// (the ring's hold keys are armed only once the shell or a reload asks for it), and the find panel's
// toggle: the panel hung under an anchor, with the candidates of this moment.
#include "Vorn/ring/DeskNavigation.h"

#include "Vorn/input/FindPanel.h"
#include "Vorn/ring/RingNav.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {

DeskNavigation::DeskNavigation(DeskCore& wm, std::shared_ptr<UserActions> actions)
    : wm(wm), actions(std::move(actions)) {}

DeskNavigation::~DeskNavigation() = default;

RingNav& DeskNavigation::ring() {
    if (!ringNav) ringNav = RingNav::make(wm.weakCore().lock());
    return *ringNav;
}

void DeskNavigation::toggleFindPanel(const CGRect& anchor) {
    if (!finder) finder = std::make_shared<FindPanel>();
    if (finder->isOpen()) return finder->toggle(anchor, {}, nullptr);
    std::weak_ptr<DeskNavigation> weak = weak_from_this();
    finder->toggle(anchor, findCandidates(), [weak](WindowID id, std::optional<int> tab) {
        if (auto self = weak.lock()) self->goTo(id, tab);
    });
}

}  // namespace vorn
