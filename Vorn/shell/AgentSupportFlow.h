#pragma once
// Agent support: the launch-time repair and question, turning support on or off, the status dialog
// behind the menu entry, Developer Tools, and the doctor row. A component of the application
// delegate (Vorn/shell/AppDelegate.h), which owns it. The helper runs on the agents queue
// ("vorn.shell.agents") with a time-out; the dialogs open on the main thread once its answer is back,
// and an answer that comes after the flow went finds it gone.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/core/SerialQueue.h"
#include "Vorn/shell/ShellServices.h"

namespace vorn {

class AgentSupportFlow : public std::enable_shared_from_this<AgentSupportFlow> {
public:
    // `menuChanged` rebuilds the status menu, whose entry shows what the helper last said.
    AgentSupportFlow(ShellServices& services, RunLoop& loop, std::function<void()> menuChanged);
    // The queue finishes what it holds; its answers find the flow gone.
    ~AgentSupportFlow();
    AgentSupportFlow(const AgentSupportFlow&) = delete;
    AgentSupportFlow& operator=(const AgentSupportFlow&) = delete;

    // The helper's last status answer (an object, empty until one came) and when it came.
    nlohmann::json& last();
    std::optional<std::chrono::system_clock::time_point> checkedAt;

    // At launch: repairs what was set up before, and asks once when agents are found unasked.
    void onLaunch();
    // The menu entry: the status dialog once the helper answered.
    void action();
    // Stores the choice and installs or uninstalls; the result is shown when asked or when it failed.
    void set(bool on, bool reportAlways);
    void ask(const std::vector<std::string>& names);
    void openDeveloperTools();
    // The stored choice, none before one was made.
    std::optional<bool> consent() const;
    nlohmann::json doctorRow() const;

private:
    void store(const nlohmann::json& status);
    void showResult(const std::vector<nlohmann::json>& rows, bool on);

    ShellServices& services;
    RunLoop& loop;
    std::function<void()> menuChanged;
    std::unique_ptr<nlohmann::json> last_;
    std::unique_ptr<SerialQueue> queue_;
    bool askedThisLaunch_ = false;
};

}  // namespace vorn
