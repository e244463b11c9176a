#include "Vorn/windows/Animator.h"

#include <fmt/format.h>

#include "Platform/desk/Screen.h"
#include "Platform/desk/Workspace.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/ui/DisplayLink.h"
#include "Vorn/shell/Log.h"

namespace vorn {

std::shared_ptr<Animator> Animator::make() {
    std::shared_ptr<Animator> animator(new Animator());
    std::weak_ptr<Animator> weak = animator;
    animator->observer_ = NotificationCenter::defaultCenter().observe(
        NSApplicationDidChangeScreenParametersNotification, [weak](const Notification&) {
            if (auto self = weak.lock()) self->resetLink("screens changed");
        });
    return animator;
}

Animator::~Animator() {
    if (link_) link_->invalidate();
}

void Animator::ensureLink() {
    double now = currentMediaTime();
    if (link_) {
        for (const auto& [id, tween] : tweens)
            if (tween.overdue(now)) {
                resetLink("moves overdue");
                return;
            }
        link_->setPaused(false);
        return;
    }
    auto screens = NSScreen::screens();
    if (screens.empty()) {
        auto finishing = std::move(tweens);
        tweens.clear();
        for (const auto& [id, tween] : finishing) {
            if (write) write(id, tween.element, CGPoint{tween.to.x, tween.to.y}, CGSize{tween.to.w, tween.to.h});
            if (onSettled) onSettled(id);
        }
        return;
    }
    std::weak_ptr<Animator> weak = weak_from_this();
    link_ = DisplayLink::make(screens.front(), [weak](DisplayLink&) {
        if (auto self = weak.lock()) self->tick();
    });
    link_->setPaused(false);
}

void Animator::resetLink(const std::string& reason) {
    if (!link_) return;
    link_->invalidate();
    link_.reset();
    if (tweens.empty()) return;
    Log::info(fmt::format("animator: display link rebuilt ({}) — {} move(s) in flight", reason, tweens.size()));
    ensureLink();
}

void Animator::tick() {
    double now = currentMediaTime();
    auto copy = tweens;
    for (const auto& [id, tween] : copy) {
        vorn::Tween::Step step = tween.step(now);
        CGPoint position{step.position.x, step.position.y};
        std::optional<CGSize> size;
        if (step.withSize) size = CGSize{tween.to.w, tween.to.h};
        if (write) write(id, tween.element, position, size);
        if (step.settles) {
            tweens.erase(id);
            if (onSettled) onSettled(id);
        }
    }
    if (tweens.empty() && link_) link_->setPaused(true);
}

}  // namespace vorn
