#pragma once
// The shell's desk over the real window manager. Operations the window manager offers are called
// directly; the others keep ShellDesk's logging stand-ins. Until the window manager owns them, this
// adapter also holds the pieces its start() will create: the consoles (through an interim feed),
// the control socket with its interim command table, and the comms watcher.
#include <memory>

#include "Vorn/shell/ShellDesk.h"

namespace vorn {

class CommsWatcher;
class ConsoleFeed;
class DeskConsoleSource;
class InterimDeskControl;
class LayoutExporter;
class RunLoop;
class SocketServer;
class WindowManager;
namespace Metrics {
class Sampler;
}

class WindowManagerDesk final : public ShellDesk {
public:
    explicit WindowManagerDesk(RunLoop& loop);
    ~WindowManagerDesk() override;

    void start() override;
    void persist() override;
    void stopSubscribers() override;
    int screenCount() const override;
    void applyLayout(bool animated) override;
    void flashConsoles(const std::string& text) override;
    std::optional<uint32_t> focused() const override;
    std::optional<std::string> displayOf(uint32_t id) const override;
    std::vector<TargetDisplay::Candidate> displays() const override;
    std::optional<std::string> mainDisplay() const override;
    double primaryHeight() const override;
    void setLayoutKind(LayoutKind kind) override;
    CommsWatcher* comms() override;
    // The desk input this adapter connects: the ring's hold keys (again, queued, after every applied
    // configuration), the actions' callback, the find panel and the ring hot key.
    void apply(const VornConfig& config) override;
    void armRing() override;
    void setPerformAction(std::function<void(Hotkeys::Action)> perform) override;
    void showFind() override;
    void ringPress() override;

    const std::shared_ptr<WindowManager>& windowManager() const { return wm_; }

private:
    RunLoop& loop_;
    std::shared_ptr<WindowManager> wm_;
    std::unique_ptr<DeskConsoleSource> consoleSource_;
    std::unique_ptr<ConsoleFeed> consoles_;
    std::unique_ptr<SocketServer> control_;
    std::unique_ptr<LayoutExporter> layoutExport_;
    std::unique_ptr<InterimDeskControl> deskControl_;
    std::shared_ptr<CommsWatcher> comms_;
    // The 1 s machine sampler feeding the consoles' readouts.
    std::unique_ptr<Metrics::Sampler> metrics_;
};

}  // namespace vorn
