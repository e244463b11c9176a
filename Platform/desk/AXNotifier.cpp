/*
 * Fans a note out to the observers registered for it. Observers are held weakly, and post()
 * collects the live ones of the note's process under the list's mutex, then matches registrations
 * under each observer's own. The callbacks go through the observer's source after both locks are
 * released.
 */
#include "Platform/desk/AXNotifier.h"

#include <algorithm>

#include "Platform/desk/AXObserver.h"

namespace vorn {

void AXNotifier::add(const std::shared_ptr<AXObserver>& observer) {
    std::lock_guard lock(mutex_);
    observers_.push_back(observer);
}

void AXNotifier::post(const Note& note) {
    std::vector<AXObserverRef> live;
    {
        std::lock_guard lock(mutex_);
        // Dropped observers are cleared out here, so add() needs no matching remove.
        observers_.erase(std::remove_if(observers_.begin(), observers_.end(), [](auto& w) { return w.expired(); }),
                         observers_.end());
        for (auto& w : observers_)
            if (auto o = w.lock(); o && o->pid == note.pid) live.push_back(o);
    }
    auto element = std::make_shared<AXUIElement>(
        note.window ? AXUIElement::Kind::Window : AXUIElement::Kind::Application, note.pid, note.window);
    bool destroyed = note.name == "AXUIElementDestroyed";
    for (auto& o : live) {
        std::vector<std::pair<AXObserverCallback, void*>> calls;
        {
            std::lock_guard lock(o->mutex);
            for (auto& r : o->registrations) {
                if (r.name != note.name) continue;
                bool onApp = r.element->kind == AXUIElement::Kind::Application;
                // A registration on the application matches the name for any window; one on a
                // window needs the same nonzero window number.
                bool onWindow = r.element->kind == AXUIElement::Kind::Window && note.window &&
                                r.element->window == note.window;
                if (onApp || onWindow) calls.emplace_back(o->callback, r.refcon);
            }
            // Done after matching, so the destroyed window's own registrations still get this last
            // note.
            if (destroyed) {
                auto& regs = o->registrations;
                regs.erase(std::remove_if(regs.begin(), regs.end(),
                                          [&](auto& r) {
                                              return r.element->kind != AXUIElement::Kind::Application &&
                                                     r.element->window == note.window;
                                          }),
                           regs.end());
            }
        }
        for (auto& call : calls) {
            // Copies, not structured bindings: not every compiler lets a lambda capture those.
            auto callback = call.first;
            auto refcon = call.second;
            std::string name = note.name;
            // Capturing o keeps the observer alive until the delivery has run.
            o->source->deliver([o, callback, element, name, refcon] {
                if (callback) callback(o, element, name, refcon);
            });
        }
    }
}

}  // namespace vorn
