// The desk's navigation part made with the manager, and the action ring's navigator made on first
// use (the ring's hold keys are armed only once the shell or a reload asks for it).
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

}  // namespace vorn
