#pragma once
// The application object: its identity (pid, bundle identifier, version), activation policy and
// activation, the launch and termination hooks of its delegate, its windows with the key and main
// window, event routing to windows, and the global and local event monitors.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/desk/WindowOrder.h"
#include "Platform/ui/Event.h"

namespace vorn {

class RunLoop;
class Window;
class WindowServerLink;

enum class ActivationPolicyKind { regular = 0, accessory = 1, prohibited = 2 };

enum class TerminateReply { terminateCancel = 0, terminateNow = 1 };

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching() {}
    virtual TerminateReply applicationShouldTerminate() { return TerminateReply::terminateNow; }
    virtual void applicationWillTerminate() {}
    virtual void applicationDidBecomeActive() {}
    virtual void applicationDidResignActive() {}
};

struct ApplicationIdentity {
    pid_t pid = 0;
    std::optional<std::string> bundleIdentifier;  // absent when the running bundle has none
    std::string version;                          // CFBundleShortVersionString
    std::string name;
};

class Application {
public:
    static Application& shared();
    // A fresh application object (tests): no windows, monitors, delegate or identity changes.
    static void resetShared();

    ApplicationDelegate* delegate = nullptr;

    // Identity: pid of this process, no bundle identifier and version "0" until set.
    const ApplicationIdentity& identity() const { return identity_; }
    void setIdentity(ApplicationIdentity identity) { identity_ = std::move(identity); }

    ActivationPolicyKind activationPolicy() const { return policy_; }
    bool setActivationPolicy(ActivationPolicyKind policy);
    bool isActive() const { return active_; }
    // Asks the window server to bring this application to the front, then becomes active.
    void activate(bool ignoringOtherApps = false);
    // The window server brought this application to the front: the panels that hid on deactivation
    // come back, the window that was key is key again, and the delegate hears it.
    void becomeActive();
    // Another application came to the front: the key window resigns, panels that hide on
    // deactivation hide, and the delegate hears it.
    void deactivate();
    // The screens changed: every window takes the frame the window server now gives it.
    void screensChanged();

    // Runs the main loop: the launch hook runs first (from the loop), then events and timers until
    // terminate. Returns when the loop stops.
    void run(RunLoop& loop);
    // Asks the delegate; on yes, runs the will-terminate hook and stops the loop run() is running.
    // During a modal session it ends the session first and terminates afterwards.
    void terminate();
    bool isRunning() const { return running_; }
    bool hasTerminated() const { return terminated_; }
    // A modal session inside run(): turns of the main loop (events, timers, sockets all served) until
    // `ended` answers true. False when it could not wait (the application is not running) or was
    // asked to terminate first: the session then ends unanswered and the termination follows from
    // the loop, after the code that ran the session has finished.
    bool runModalSession(const std::function<bool()>& ended);

    // The window server (the in-memory one until another is set).
    WindowServerLink& windowServer() const { return *link_; }
    const std::shared_ptr<WindowServerLink>& windowServerLink() const { return link_; }
    void setWindowServer(std::shared_ptr<WindowServerLink> link);

    // Windows of this process, front to back.
    std::vector<Window*> windows() const;
    std::vector<Window*> orderedVisibleWindows() const;
    Window* keyWindow() const { return keyWindow_; }
    Window* mainWindow() const { return mainWindow_; }
    Window* windowWithNumber(uint32_t number) const;

    // Routes an event to this application: local monitors first (they may change or swallow it),
    // then mouse events to the window under the pointer (or the one holding a drag) and key events
    // to the key window. Answers whether a window of this application took it.
    bool sendEvent(Event e);
    // An event that went to another application: the global monitors hear it.
    void observeForeignEvent(const Event& e);

    using GlobalMonitor = std::function<void(const Event&)>;
    using LocalMonitor = std::function<std::optional<Event>(const Event&)>;
    uint64_t addGlobalMonitor(EventMask mask, GlobalMonitor handler);
    uint64_t addLocalMonitor(EventMask mask, LocalMonitor handler);
    void removeMonitor(uint64_t token);

    // Used by windows.
    void windowCreated(Window* window);
    void windowDestroyed(Window* window);
    void windowOrdered(Window* window, WindowOrder order);
    void setKeyWindow(Window* window);
    void setMainWindow(Window* window);

private:
    Application();
    Window* windowForMouse(const Event& e) const;

    ApplicationIdentity identity_;
    ActivationPolicyKind policy_ = ActivationPolicyKind::regular;
    bool active_ = false;
    bool running_ = false;
    bool terminated_ = false;
    int modalDepth_ = 0;             // modal sessions running, nested ones included
    bool terminatePending_ = false;  // terminate() came while a modal session ran
    RunLoop* loop_ = nullptr;
    std::shared_ptr<WindowServerLink> link_;
    std::vector<Window*> windows_;  // front to back
    Window* keyWindow_ = nullptr;
    Window* mainWindow_ = nullptr;
    Window* dragWindow_ = nullptr;
    Window* resignedKey_ = nullptr;                 // the key window when the application deactivated
    std::vector<Window*> hiddenOnDeactivate_;
    Window* hoverWindow_ = nullptr;
    struct Monitor {
        bool global = false;
        EventMask mask = 0;
        GlobalMonitor globalHandler;
        LocalMonitor localHandler;
    };
    std::map<uint64_t, Monitor> monitors_;
    uint64_t nextMonitor_ = 1;
};

}  // namespace vorn
