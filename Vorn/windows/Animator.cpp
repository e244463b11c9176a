#include "Vorn/windows/Animator.h"

#include <vector>

#include "Platform/desk/NSScreen.h"
#include "Platform/desk/NSWorkspace.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/ui/DisplayLink.h"
#include "Vorn/base/Log.h"

namespace vorn {

namespace {
// The animator behind a token, or null once it is gone. The token is not held during the call, so
// an animator destroyed by one of its own callbacks lets its token expire at once.
Animator* alive(const std::weak_ptr<Animator*>& token) {
    auto held = token.lock();
    return held ? *held : nullptr;
}
}  // namespace

Animator::Animator() : alive_(std::make_shared<Animator*>(this)) {
    std::weak_ptr<Animator*> weak = alive_;
    observer_ = NotificationCenter::defaultCenter().observe(NSApplicationDidChangeScreenParametersNotification,
                                                            [weak](const Notification&) {
                                                                if (Animator* self = alive(weak)) self->resetLink("screens changed");
                                                            });
}

Animator::~Animator() {
    alive_.reset();
    if (link_) link_->invalidate();
}

void Animator::start(Tween tween) {
    const WindowID id = tween.id;
    tweens.insert_or_assign(id, std::move(tween));
    ensureLink();
}

void Animator::drop(WindowID id) { tweens.erase(id); }

bool Animator::stillRunning(const Tween& tween) const {
    auto it = tweens.find(tween.id);
    if (it == tweens.end()) return false;
    const Tween& held = it->second;
    return held.element == tween.element && held.start == tween.start && held.duration == tween.duration &&
           held.from == tween.from && held.to == tween.to && held.sizeAtEnd == tween.sizeAtEnd;
}

void Animator::finish(const Tween& tween, bool withSize) {
    std::weak_ptr<Animator*> weak = alive_;
    tweens.erase(tween.id);
    if (write) {
        std::optional<CGSize> size;
        if (withSize) size = CGSize{tween.to.w, tween.to.h};
        write(tween.id, tween.element, CGPoint{tween.to.x, tween.to.y}, size);
        if (weak.expired()) return;  // the write took the window manager, and this animator, with it
    }
    if (onSettled) onSettled(tween.id);
}

void Animator::ensureLink() {
    const double now = currentMediaTime();
    if (link_) {
        for (const auto& [id, tween] : tweens) {
            if (tween.overdue(now)) {
                resetLink("moves overdue");
                return;
            }
        }
        link_->setPaused(false);
        return;
    }
    auto screens = NSScreen::screens();
    if (screens.empty()) {
        // Nothing to animate on: every move lands at once. Each tween leaves the map before its
        // callbacks, so a callback that starts a new move for the same window keeps it.
        std::weak_ptr<Animator*> weak = alive_;
        const auto copy = tweens;
        for (const auto& [id, tween] : copy) {
            if (!stillRunning(tween)) continue;
            finish(tween, true);
            if (weak.expired()) return;
        }
        return;
    }
    std::weak_ptr<Animator*> weak = alive_;
    link_ = DisplayLink::make(screens.front(), [weak](DisplayLink& link) {
        if (Animator* self = alive(weak)) self->tick(link);
    });
    link_->setPaused(false);
}

void Animator::resetLink(const std::string& reason) {
    if (!link_) return;
    link_->invalidate();
    link_.reset();
    if (tweens.empty()) return;
    Log::info("animator: display link rebuilt (" + reason + ") \u2014 " + std::to_string(tweens.size()) +
              " move(s) in flight");
    ensureLink();
}

void Animator::tick(DisplayLink&) {
    const double now = currentMediaTime();
    std::weak_ptr<Animator*> weak = alive_;
    // A copy, so that callbacks may start and drop moves; a tween that a callback replaced or
    // dropped meanwhile is skipped rather than stepped (or settled) from the stale copy.
    const auto copy = tweens;
    for (const auto& [id, tween] : copy) {
        if (!stillRunning(tween)) continue;
        const Tween::Step step = tween.step(now);
        if (step.settles) {
            finish(tween, step.withSize);
        } else if (write) {
            write(id, tween.element, CGPoint{step.position.x, step.position.y}, std::nullopt);
        }
        if (weak.expired()) return;
    }
    if (tweens.empty() && link_) link_->setPaused(true);
}

}  // namespace vorn
