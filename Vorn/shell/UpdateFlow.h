#pragma once
// The update check flow: the quiet check after start-up, the interactive check from the menu, the
// offer, the install and every failure's alert. A component of the application delegate
// (Vorn/shell/AppDelegate.h), which owns it. Main thread only; the verification runs on the
// delegate's utility queue and its answer finds the flow gone once the delegate went.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/core/SerialQueue.h"
#include "Vorn/shell/ShellServices.h"

namespace vorn {

class UpdateFlow : public std::enable_shared_from_this<UpdateFlow> {
public:
    // What the flow tells the rest of the application: the menu changed (a newer version is
    // known), and a line for the consoles.
    struct Hooks {
        std::function<void()> menuChanged;
        std::function<void(const std::string&)> flash;
    };
    UpdateFlow(ShellServices& services, SerialQueue& background, Hooks hooks)
        : services(services), background(background), hooks(std::move(hooks)) {}
    UpdateFlow(const UpdateFlow&) = delete;
    UpdateFlow& operator=(const UpdateFlow&) = delete;

    // The newer version a check found, none until then.
    std::optional<std::string> available;
    // Asks the update site; a quiet check only logs and flashes, an interactive one answers in alerts.
    void check(bool interactive);
    // Downloads, verifies and swaps in the feed's version; one install at a time.
    void perform(const UpdateChecker::Feed& feed);
    bool installing() const { return installing_; }

private:
    void failed(const std::string& description);

    ShellServices& services;
    SerialQueue& background;
    Hooks hooks;
    bool installing_ = false;
};

}  // namespace vorn
