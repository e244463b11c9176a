#pragma once
// The window manager as the control commands' desk: reports come from its tables, workspace and
// focus moves and `do` run its actions. Commands whose operation the manager does not offer yet
// answer that they are not available. Main thread; holds the manager weakly, so a command that
// arrives while the manager goes answers as for an empty desk.
#include <memory>
#include <string>
#include <string_view>

#include "Vorn/control/DeskControl.h"

namespace vorn {

class DeskCore;
class UserActions;

class WindowManagerControl final : public DeskControl {
public:
    // `actions`: where the workspace switch, the focus steps and `do` go.
    WindowManagerControl(std::weak_ptr<DeskCore> wm, std::shared_ptr<UserActions> actions)
        : actions(std::move(actions)), wm_(std::move(wm)) {}

    // The user's actions the verbs run (tests record them).
    std::shared_ptr<UserActions> actions;

    nlohmann::json cliStatus() override;
    bool statusFollowsPointer() override;
    nlohmann::json cliWindows() override;
    nlohmann::json cliLayout() override;
    Observability observability() override;
    void switchWorkspace(int index) override;
    void focus(int offset) override;
    std::optional<uint32_t> resolveWindow(const std::string& word) override;
    bool setCentre(uint32_t id, std::optional<bool> on) override;
    bool isCentre(uint32_t id) override;
    bool swapWindows(uint32_t a, uint32_t b) override;
    void rearmObservers(const std::string& reason) override;
    bool canPerform(Hotkeys::Action action) const override;
    void performAction(Hotkeys::Action action) override;
    std::string bindingText(Hotkeys::Action action) override;
    CommandResult cliComms(const std::vector<std::string>& words) override;
    CommandResult cliDoctor() override;
    CommandResult cliAI(const std::vector<std::string>& words) override;
    CommandResult cliMinimums(const std::vector<std::string>& words) override;
    CommandResult cliFind(const std::vector<std::string>& words) override;
    CommandResult cliCloudflare(const std::vector<std::string>& words) override;
    CommandResult cliTollo(const std::vector<std::string>& words) override;
    CommandResult cliTerm(const std::vector<std::string>& words) override;
    CommandResult cliSessions() override;
    CommandResult cliShape(const std::vector<std::string>& words) override;
    CommandResult cliArrange(const std::vector<std::string>& words) override;
    CommandResult cliUndo() override;
    CommandResult cliFeedbackReview(const std::vector<std::string>& words) override;
    CommandResult cliShow(const std::vector<std::string>& words) override;
    CommandResult cliPanel(const std::vector<std::string>& words) override;
    CommandResult cliPowerUp() override;
    CommandResult cliTheme(const std::vector<std::string>& words) override;
    CommandResult cliPlain(const std::vector<std::string>& words) override;
    CommandResult cliCassette(const std::vector<std::string>& words) override;
    CommandResult cliSkin(const std::vector<std::string>& words) override;
    CommandResult cliProfile(const std::vector<std::string>& words) override;
    CommandResult cliMessages(const std::vector<std::string>& words) override;
    CommandResult cliSetup(const std::vector<std::string>& words) override;
    CommandResult cliAsk(const std::vector<std::string>& words) override;
    CommandResult cliRing(const std::vector<std::string>& words) override;
    CommandResult cliFiles(const std::vector<std::string>& words) override;
    CommandResult cliGestures(const std::vector<std::string>& words) override;
    CommandResult cliThought(const std::vector<std::string>& words) override;
    // The `tv` verb over the manager's video tile.
    bool offersVideo() const override { return !wm_.expired(); }
    VideoState videoState() override;
    CommandResult tvPlay(const std::optional<std::string>& link) override;
    void toggleVideoTile() override;
    void videoNext() override;
    void videoTogglePlay() override;
    void videoToggleMute() override;

    // Where the control socket serving these commands listens (the doctor reports it); empty: the
    // usual place.
    std::string socketPath;

private:
    // Runs a verb on the manager while it lives; `refusal` (code 3) once it is gone.
    template <class Run>
    CommandResult onManager(std::string_view refusal, Run run) {
        auto wm = wm_.lock();
        if (!wm) return CommandResult::refusal(ReplyCode::noManager, refusal);
        return run(*wm);
    }

    std::weak_ptr<DeskCore> wm_;
};

}  // namespace vorn
