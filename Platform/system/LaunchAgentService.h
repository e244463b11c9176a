#pragma once
// The keep-alive launch agent, in the manner of SMAppService.agent(plistName:): on Linux a systemd
// user unit (~/.config/systemd/user/<label>.service, label = the property-list name without
// ".plist") that starts the program at login and restarts it when it is killed, switched with
// `systemctl --user`. Every systemctl run is a child process with a time-out on the service's own
// queue; results come back on the main loop. The status is cached so that a menu can show it
// without running anything.
#include <functional>
#include <memory>
#include <string>

#include "Platform/core/RunLoop.h"
#include "VornCore/Result.h"

namespace vorn {

class SerialQueue;

class LaunchAgentService {
public:
    // SMAppService.Status raw values.
    enum class Status { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

    LaunchAgentService(std::string plistName, std::string program, RunLoop& loop = RunLoop::main());
    ~LaunchAgentService();
    LaunchAgentService(const LaunchAgentService&) = delete;
    LaunchAgentService& operator=(const LaunchAgentService&) = delete;

    // The last status learnt; notRegistered until the first refresh answers.
    Status status() const { return status_; }
    // Asks systemctl again; `done` runs on the loop afterwards.
    void refresh(std::function<void()> done = nullptr);
    // Writes the unit and enables it; answers the new status or why it failed.
    void registerService(std::function<void(Result<Status, std::string>)> done);
    // Disables the unit and removes its file; answers why it failed.
    void unregisterService(std::function<void(Result<void, std::string>)> done);

    std::string unitName() const;  // "<label>.service"
    std::string unitPath() const;  // under ~/.config/systemd/user
    // The unit's text for `program`.
    static std::string unitText(const std::string& program);

    static constexpr double systemctlTimeout = 10;

private:
    Status query() const;

    std::string label_;
    std::string program_;
    RunLoop& loop_;
    Status status_ = Status::notRegistered;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<SerialQueue> queue_;
};

}  // namespace vorn
