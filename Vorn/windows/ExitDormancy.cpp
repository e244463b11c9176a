// The end of dormancy and the wake sequence: re-arm, re-synchronise and reconcile once the wake has
// settled, then put the desk back from the pre-sleep snapshot, with a second look later when the
// window set did not change. Every delayed step holds the manager weakly and checks that no newer
// sleep began.
#include "Vorn/base/Log.h"
#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/DeskHealth.h"
#include "Vorn/windows/DeskDormancy.h"
#include "Vorn/windows/DeskObservation.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {

namespace {
constexpr double kSettle = 3;        // the wake settles before the desk is touched
constexpr double kFirstLook = 4;     // after the settle step: the first recovery
constexpr double kSecondLook = 20;   // after the first recovery: the late look
}  // namespace

void DeskDormancy::exitDormancy(const std::string& reason) {
    if (!wm.dormant) return;
    wm.dormant = false;
    wm.wokeAt = wm.loop().now();
    publishMode();
    Log::info("awake: " + reason + " — settling before reconcile");
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    const uint64_t generation = dormancyGeneration;
    wm.loop().after(kSettle, [weak, generation] {
        auto self = weak.lock();
        if (!self || self->dormant || self->dormancy->dormancyGeneration != generation) return;
        self->barTap->ensureArmed("wake");
        self->observation->rearmObservers("wake");
        self->syncDisplays();
        self->health->reconcile();
        self->loop().after(kFirstLook, [weak, generation] {
            auto self = weak.lock();
            if (!self || self->dormant || self->dormancy->dormancyGeneration != generation) return;
            self->dormancy->wakeRecovery(false, std::nullopt);
        });
    });
}

void DeskDormancy::wakeRecovery(bool lateLook, std::optional<uint64_t> generation) {
    if (!preSleepSnapshot) return;
    if (!lateLook) {
        wm.profiles->recoverDesk(*preSleepSnapshot, "wake");
        std::weak_ptr<DeskCore> weak = wm.weakCore();
        const uint64_t now = dormancyGeneration;
        wm.loop().after(kSecondLook, [weak, now] {
            if (auto self = weak.lock()) self->dormancy->wakeRecovery(true, now);
        });
        return;
    }
    if (!generation || *generation != dormancyGeneration) return;
    TileProfile snapshot = std::move(*preSleepSnapshot);
    preSleepSnapshot.reset();
    if (wm.windows.size() == preSleepWindowCount)
        wm.profiles->recoverDesk(snapshot, "wake (second look)");
    else
        Log::info("wake recovery: the window set changed since sleep — leaving the desk as you left it");
}

}  // namespace vorn
