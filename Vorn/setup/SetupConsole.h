#pragma once
// The setup console of the plexa messages service ("VORN·SETUP"): the setup rows with a button on
// the one that is due, the service's step verbs run off the main thread, the phone-pairing shape
// shown and spoken, the bridge's own Chrome profile opened for the Google sign-in, and, once the
// service reports itself ready in quiet mode, its provider line written to `[messages] provider`.
// Main thread; every result holds the console weakly.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ui/Window.h"
#include "VornCore/messages/MessagesSetup.h"

namespace vorn {

class AppConfig;
class SetupConsoleView;

class SetupConsole : public std::enable_shared_from_this<SetupConsole>, public WindowDelegate {
public:
    SetupConsole();
    ~SetupConsole() override;
    const std::shared_ptr<Window> window;
    std::function<void()> onReady;
    std::function<void()> onOpenMessages;
    // The configuration the provider is written to (the application's when unset).
    AppConfig* config = nullptr;

    // Asks the service for its status, then redraws.
    virtual void refresh();

    // What the console shows.
    std::vector<MessagesSetup::Row> rows;
    std::optional<MessagesSetup::Status> status;
    bool busy = false;
    std::string note;
    std::optional<std::string> shape;
    bool openVisible = false;

    void apply(bool installed, const std::optional<MessagesSetup::Status>& status, std::optional<std::string> note);
    // A row's button: install explains, sign in opens Chrome, run runs the step.
    void rowAction(std::size_t index);
    void run(const std::string& step);
    void openMessages();
    void showShape(const std::string& shape, double seconds);
    std::shared_ptr<SetupConsoleView> card() const { return card_; }

    void windowDidBecomeKey(Window&) override { refresh(); }

    static constexpr char readyNote[] = "Messages is set up. New texts appear from now on; earlier ones stay on your phone.";

private:
    void adoptProvider();
    AppConfig& configuration();
    void redraw();
    std::shared_ptr<SetupConsoleView> card_;
};

}  // namespace vorn
