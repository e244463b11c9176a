/*
 * Implements the window-system interface with neutral answers, so calling code can use the same
 * interface with or without a desk. Queries give empty lists, null references or absent values,
 * and commands give false or an error. The only state is a pair of notification centres, kept as
 * members because their accessors return references.
 */
#pragma once
// What the window-system functions answer while no window system is installed: before a desk starts,
// after it stops, or in a program that never shows one. Nothing is on screen, no application runs,
// posted events and registered hot keys go nowhere, and asking to change anything is refused.
#include "Platform/desk/WindowSystem.h"
#include "Platform/notifications/NotificationCenter.h"

namespace vorn {

class NoWindowSystem final : public WindowSystem {
public:
    // The reference is good only as long as this object lives.
    NotificationCenter& workspaceCenter() override { return workspaceCenter_; }
    NotificationCenter& distributedCenter() override { return distributedCenter_; }
    DockPreferences dockPreferences() const override { return {}; }
    bool screenLocked() const override { return false; }

    // Code that wants the first display must test for an empty list before taking it.
    std::vector<DeskDisplay> displays() const override { return {}; }
    std::vector<WindowSystemDisplay> displaysWithVisibleFrames() const override { return {}; }
    Result<void, std::string> setDesktopPicture(uint32_t id, const std::string& path) override;

    std::optional<DeskApplication> application(pid_t) const override { return std::nullopt; }
    std::vector<DeskApplication> applications() const override { return {}; }
    std::vector<NSRunningApplicationRef> runningApplications() const override { return {}; }
    // Null means no such application here, so test the result before using it.
    NSRunningApplicationRef runningApplication(pid_t) const override { return nullptr; }
    NSRunningApplicationRef frontmostApplication() const override { return nullptr; }
    bool activate(pid_t) override { return false; }
    bool hide(pid_t) override { return false; }
    bool unhide(pid_t) override { return false; }
    bool terminate(pid_t) override { return false; }

    std::vector<WindowListEntry> windowList() const override { return {}; }
    std::optional<DeskWindow> window(uint32_t) const override { return std::nullopt; }
    std::optional<CGRect> focusedWindowFrame() const override { return std::nullopt; }
    // The observer is not stored, so its lifetime stays with the caller's own reference.
    void addObserver(const std::shared_ptr<AXObserver>&) override {}

    // The return type cannot express absence, unlike focusedWindowFrame, so this point does not
    // show that there is no pointer.
    CGPoint mouseLocation() const override { return {}; }
    void post(const CGEventRef&) override {}
    bool buttonState(CGMouseButton) const override { return false; }
    bool keyState(CGKeyCode) const override { return false; }
    CGEventFlags flagsState() const override { return 0; }
    double secondsSinceLastEvent(CGEventType) const override;
    void addTap(const std::shared_ptr<EventTap>&, bool) override {}

    // Zero stands for no handler, and removeHandler answers false for it as for any other value.
    uintptr_t installHandler(EventHandlerUPP, std::vector<EventTypeSpec>, void*) override { return 0; }
    bool removeHandler(uintptr_t) override { return false; }
    // Writes 0 through a non-null `ref` and returns paramErr, so a caller that ignores the status
    // holds a reference that unregisterHotKey turns down.
    OSStatus registerHotKey(uint32_t, uint32_t, EventHotKeyID, uintptr_t* ref) override;
    bool unregisterHotKey(uintptr_t) override { return false; }

private:
    NotificationCenter workspaceCenter_;
    NotificationCenter distributedCenter_;
};

}  // namespace vorn
