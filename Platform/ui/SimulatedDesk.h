#pragma once
// The one entry point through which the program chooses its window system: today the simulated
// desk. Starting it loads the desk (the named desk file, else the embedded default desk), installs it,
// links the application kit to it and serves the desk driver; the program then sees the desk only
// through the Mac-named functions and its window-server link. Stopping (or destroying) undoes it in
// the safe order: the driver, then the application's hold on the desk, then the desk itself.
#include <memory>
#include <string>
#include <vector>

#include "VornCore/Result.h"

namespace vorn {

class Desk;
class DeskDriver;
class DeskWindowServer;
class RunLoop;

class SimulatedDesk {
public:
    struct Options {
        std::string deskFile;      // empty: the embedded default desk
        std::string driverSocket;  // empty: no driver
        std::string shotDir;       // where driver screenshots go by default
    };

    // Always gives a running desk: a desk file that cannot be used falls back to the default desk
    // (told in notes()). The driver is not served yet.
    static std::unique_ptr<SimulatedDesk> start(RunLoop& loop, const Options& options);
    // Serves the desk driver on the options' socket once the program is ready to be driven; a driver
    // that cannot listen leaves the desk undriven and answers why.
    Result<void, std::string> serveDriver();
    ~SimulatedDesk();
    SimulatedDesk(const SimulatedDesk&) = delete;
    SimulatedDesk& operator=(const SimulatedDesk&) = delete;

    void stop();
    // What the start did, for the log: "desk: <source> — <n> displays, <m> windows".
    const std::string& summary() const { return summary_; }
    // What went wrong on the way (a refused desk file, a driver that cannot listen).
    const std::vector<std::string>& notes() const { return notes_; }

private:
    SimulatedDesk() = default;

    std::shared_ptr<Desk> desk_;
    std::shared_ptr<DeskWindowServer> link_;
    std::unique_ptr<DeskDriver> driver_;
    Options options_;
    RunLoop* loop_ = nullptr;
    std::string summary_;
    std::vector<std::string> notes_;
};

}  // namespace vorn
