#pragma once
// The one entry point through which the program chooses its window system: the simulated desk, or
// the X display it becomes the window manager of. Starting the simulated desk loads it (the named desk
// file, else the embedded default desk), installs it, links the application kit to it and serves the
// desk driver; the program then sees the window system only through the Mac-named functions and its
// window-server link. Stopping (or destroying) undoes it in the safe order: the driver, then the
// application's hold on the window system, then the window system itself.
#include <memory>
#include <string>
#include <vector>

#include "VornCore/Result.h"

namespace vorn {

class Desk;
class DeskDriver;
class X11Desk;
class DeskWindowServer;
class X11WindowServer;
class RunLoop;

class DeskSession {
public:
    enum class Backend { simulated, x11 };
    struct Options {
        Backend backend = Backend::simulated;
        bool replace = false;      // X11: ask a window manager already there to step aside
        std::string deskFile;      // empty: the embedded default desk
        std::string driverSocket;  // empty: no driver
        std::string shotDir;       // where driver screenshots go by default
    };

    // The simulated desk always starts: a desk file that cannot be used falls back to the default desk
    // (told in notes()). A real display never falls back: no display, or another window manager
    // holding it, is a refusal that says so. The driver is not served yet.
    static Result<std::unique_ptr<DeskSession>, std::string> start(RunLoop& loop, const Options& options);
    // Serves the desk driver on the options' socket once the program is ready to be driven; a driver
    // that cannot listen leaves the desk undriven and answers why.
    Result<void, std::string> serveDriver();
    ~DeskSession();
    DeskSession(const DeskSession&) = delete;
    DeskSession& operator=(const DeskSession&) = delete;

    void stop();
    // What the start did, for the log: "desk: <source> — <n> displays, <m> windows".
    const std::string& summary() const { return summary_; }
    // What went wrong on the way (a refused desk file, a driver that cannot listen).
    const std::vector<std::string>& notes() const { return notes_; }
    // Why the desk ended on its own (the X display went away), empty while it did not: the program
    // then ended as on SIGTERM, and exits with a failure.
    const std::string& lost() const { return lost_; }

private:
    DeskSession() = default;
    static std::unique_ptr<DeskSession> startSimulated(RunLoop& loop, const Options& options);
    static Result<std::unique_ptr<DeskSession>, std::string> startX11(RunLoop& loop, const Options& options);

    std::shared_ptr<Desk> desk_;
    std::shared_ptr<X11Desk> x11_;
    std::shared_ptr<DeskWindowServer> link_;
    std::shared_ptr<X11WindowServer> x11Link_;
    std::unique_ptr<DeskDriver> driver_;
    Options options_;
    RunLoop* loop_ = nullptr;
    std::string summary_;
    std::vector<std::string> notes_;
    std::string lost_;
};

}  // namespace vorn
