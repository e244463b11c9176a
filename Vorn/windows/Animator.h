#pragma once
// Slides application windows to their new frames: one tween per moving window, all driven by one
// display link on the main run loop at the refresh rate of the first screen. Each frame eases every
// window's position (quintic ease-out) and hands the step to `write`; the last step carries the
// target origin (and the size when the tween asks for it), and the end of every tween goes to
// `onSettled`. The animator never talks to Accessibility itself: the window manager connects
// `write` to the application's actor and `onSettled` to its size check.
//
// The link is made by the first move that finds a screen, paused when the last move ends and
// resumed by the next one; it is rebuilt when the screens change with moves in flight, and when a
// new move finds a tween long past its end (the link had stopped firing, as while the display
// slept). Without screens a move completes at once. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/desk/AXUIElement.h"
#include "Platform/desk/CGGeometry.h"
#include "Platform/notifications/NotificationCenter.h"
#include "VornCore/windows/Tween.h"

namespace vorn {

class DisplayLink;

class Animator {
public:
    // One window's move: the eased motion plus the element its steps are written to.
    struct Tween : vorn::Tween {
        AXUIElementRef element;
    };

    // Receives every step: the window, its element, the position and the size to write (each
    // absent when this step does not write it).
    using Write = std::function<void(WindowID id, const AXUIElementRef& element, std::optional<CGPoint> position,
                                     std::optional<CGSize> size)>;
    // Receives the end of every tween.
    using OnSettled = std::function<void(WindowID id)>;

    // Watches the screen parameters from now on; no link until the first move.
    Animator();
    ~Animator();
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;

    // At most one tween per window. Callers may add and remove entries directly; after adding one
    // they call ensureLink() (or use start()).
    std::map<WindowID, Tween> tweens;
    // Set once by the window manager's start-up; a missing callback is skipped.
    Write write;
    OnSettled onSettled;

    // Stores `tween` under its window (replacing that window's running tween) and makes sure the
    // link runs.
    void start(Tween tween);
    // Forgets the window's tween without a last step (the caller writes the window at once).
    void drop(WindowID id);
    // Moves in flight: discovery and mouse focus hold off while any tween runs.
    bool inFlight() const { return !tweens.empty(); }

    // Makes sure a running link exists: resumes the paused one, rebuilds one whose tweens are
    // overdue, makes one from the first screen, or, with no screen at all, finishes every tween.
    void ensureLink();
    // Throws the link away and, with moves in flight, logs why and builds a new one.
    void resetLink(const std::string& reason);
    // One frame of the link: every tween steps; the last one to end pauses the link.
    void tick(DisplayLink& link);

    // The link driving the tweens; absent before the first move and after a reset with none left.
    const std::shared_ptr<DisplayLink>& link() const { return link_; }

private:
    // Writes the target frame of `tween` and settles it; with `withSize` false only the origin.
    void finish(const Tween& tween, bool withSize);
    // Whether `tween` (from a copy) is still the one the map holds for its window.
    bool stillRunning(const Tween& tween) const;

    std::shared_ptr<DisplayLink> link_;
    NotificationCenter::Observation observer_;
    // The link's callback and the screen observer hold this weakly: once the animator is gone (even
    // from inside one of its own callbacks) they find it expired and do nothing.
    std::shared_ptr<Animator*> alive_;
};

}  // namespace vorn
