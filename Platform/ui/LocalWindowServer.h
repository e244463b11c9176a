#pragma once
// The window server of the application kit when no desk is attached.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/ui/WindowServerLink.h"

namespace vorn {

// The in-memory window server used when no desk is attached: one number allocator, one window list
// (tests can add other applications' windows), a screen list and a pointer position.
class LocalWindowServer : public WindowServerLink {
public:
    LocalWindowServer();

    uint32_t registerWindow(const ServerWindow& window) override;
    void updateWindow(const ServerWindow& window) override;
    void orderWindow(uint32_t number, WindowOrder order) override;
    void unregisterWindow(uint32_t number) override;
    std::vector<ServerWindow> windowList() const override;
    std::vector<NSScreen> screens() const override { return screens_; }
    CGPoint mouseLocation() const override { return mouse_; }
    void activateSelf() override { activations_++; }
    pid_t selfPid() const override;
    bool renderDisplay(uint32_t displayID, const std::string& pngPath, double scale, std::string* error) const override;

    // Test controls.
    void setScreens(std::vector<NSScreen> screens) { screens_ = std::move(screens); }
    void setMouseLocation(CGPoint p) { mouse_ = p; }
    // A window of another application, in front of the others; returns its number.
    uint32_t addForeignWindow(pid_t pid, const std::string& ownerName, const std::string& title, const CGRect& frame);
    int activations() const { return activations_; }

private:
    std::vector<ServerWindow> windows_;  // front to back
    std::vector<NSScreen> screens_;
    CGPoint mouse_;
    uint32_t nextNumber_ = 1;
    int activations_ = 0;
};

}  // namespace vorn
