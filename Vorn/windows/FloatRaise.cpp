// Raising the floats in order. Each application raises its windows on its own queue, and the queues
// run on threads of their own: raised all at once, the floats would stack in whichever order the
// threads happened to run, and a float placed clear of the others' title bars could end under one
// of them. So each raise waits for the one before to land.
#include "Vorn/windows/FloatRaise.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include "Vorn/base/Log.h"
#include "Vorn/windows/AX.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/MouseFocus.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn::FloatRaise {
namespace {

using Order = std::shared_ptr<const std::vector<WindowID>>;

void raiseFrom(const std::weak_ptr<DeskCore>& weak, uint64_t chain, const Order& order, size_t at) {
    auto self = weak.lock();
    if (!self) return;
    // A later raise took over.
    if (self->mouseFocus->raiseChain != chain) return;
    for (; at < order->size(); ++at) {
        auto it = self->windows.find((*order)[at]);
        if (it == self->windows.end() || !it->second.floating || !it->second.element || !it->second.actor) continue;
        AXUIElementRef element = it->second.element;
        std::string label = fmt::format("{} #{}", it->second.appName, it->second.id);
        it->second.actor->read<bool>(
            [element, label] {
                raiseNow(element, label);
                return true;
            },
            [weak, chain, order, at](bool) { raiseFrom(weak, chain, order, at + 1); });
        return;
    }
}

}  // namespace

void inOrder(DeskCore& manager) {
    // Top edge first, then left edge: a float placed clear of the others' title bars lies below
    // and to the right of them, so it goes up after them and every title bar stays in sight. The
    // floats of the application the user is at go up last, the one with the focus last of all, so
    // that the float just clicked stays in front.
    std::optional<pid_t> front;
    if (manager.focused)
        if (auto it = manager.windows.find(*manager.focused); it != manager.windows.end()) front = it->second.pid;
    std::vector<std::tuple<int, Rect, WindowID>> placed;
    for (const auto& [id, record] : manager.windows) {
        if (!record.floating || !record.element || !record.actor) continue;
        auto known = manager.knownFrames.find(id);
        const int rank = manager.focused == id ? 2 : front == record.pid ? 1 : 0;
        placed.emplace_back(rank, known != manager.knownFrames.end() ? known->second : Rect{}, id);
    }
    std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
        const auto& [rankA, frameA, idA] = a;
        const auto& [rankB, frameB, idB] = b;
        return std::tie(rankA, frameA.y, frameA.x, idA) < std::tie(rankB, frameB.y, frameB.x, idB);
    });
    auto order = std::make_shared<std::vector<WindowID>>();
    for (const auto& entry : placed) order->push_back(std::get<2>(entry));
    const std::weak_ptr<DeskCore> weak = manager.weakCore();
    const uint64_t chain = ++manager.mouseFocus->raiseChain;
    raiseFrom(weak, chain, order, 0);
}

void raiseNow(const AXUIElementRef& element, const std::string& label) {
    if (AX::boolean(element, "AXMinimized").value_or(false)) {
        Log::info("⤓ " + label + " is minimised — leaving it in the Dock rather than raising it");
        return;
    }
    AXUIElementPerformAction(element, "AXRaise");
}

void raiseUnlessMinimised(const AXUIElementRef& element, const std::shared_ptr<AXActor>& actor, const std::string& label) {
    actor->write([element, label] { raiseNow(element, label); });
}

}  // namespace vorn::FloatRaise

namespace vorn {
namespace {

constexpr double kFloatRaiseDelay = 0.25;

}  // namespace

void MouseFocus::raiseFloats() {
    if (std::none_of(wm.windows.begin(), wm.windows.end(), [](const auto& entry) { return entry.second.floating; })) return;
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    wm.loop().after(kFloatRaiseDelay, [weak] {
        if (auto self = weak.lock()) FloatRaise::inOrder(*self);
    });
}

void MouseFocus::raiseFloatsSoon(pid_t activated) {
    if (activated == lastActivatedPid) return;
    lastActivatedPid = activated;
    if (floatRaisePending) return;
    floatRaisePending = true;
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    wm.loop().after(kFloatRaiseDelay, [weak, activated] {
        auto self = weak.lock();
        if (!self) return;
        self->mouseFocus->floatRaisePending = false;
        for (const auto& [id, record] : self->windows)
            if (record.floating && record.pid != activated && record.element && record.actor)
                Log::info(fmt::format("⤒ re-raising float {} #{}", record.appName, record.id));
        FloatRaise::inOrder(*self);
    });
}

}  // namespace vorn
