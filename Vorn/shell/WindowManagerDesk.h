#pragma once
// The shell's desk over the real window manager. Operations the window manager offers are called
// directly; the others keep ShellDesk's logging stand-ins. Its start() starts the manager with its
// control socket, consoles and comms watcher.
#include <memory>
#include <vector>

#include "Platform/notifications/NotificationCenter.h"
#include "Vorn/shell/ShellDesk.h"

namespace vorn {

class CommsWatcher;
class ControlSocket;
class DeskConsoles;
class DeskLooks;
class DeskTiles;
class DeskWeather;
class RunLoop;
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
    // The agent tile (DERODADODE): the status menu item and the multiTerm hot key.
    void toggleLink() override;
    bool linkOpen() const override;
    void toggleBridge() override;
    bool bridgeOpen() const override;
    void stopSubscribers() override;
    int screenCount() const override;
    void applyLayout(bool animated) override;
    void flashConsoles(const std::string& text) override;
    void refreshAllLists() override;
    void cycleWorkspace(int by) override;
    void setCommsMenuChanged(std::function<void()> changed) override;
    std::optional<uint32_t> focused() const override;
    std::optional<std::string> displayOf(uint32_t id) const override;
    std::vector<TargetDisplay::Candidate> displays() const override;
    std::optional<std::string> mainDisplay() const override;
    double primaryHeight() const override;
    std::optional<Rect> cogRect(const std::string& display) const override;
    void toggleFeedback(const Rect& near) override;
    void setLayoutKind(LayoutKind kind) override;
    CommsWatcher* comms() override;
    void toggleCloudflare() override;
    void toggleTollo() override;
    // The ask assistant: its panel from the menu, and the wake word armed once the desk has started.
    void presentAsk() override;
    void armWake() override;
    bool cloudflareOpen() const override;
    bool cloudflareTokenPresent() const override;
    bool tolloOpen() const override;
    void setDoctorAgents(std::function<nlohmann::json()> agents) override;
    // The desk input this adapter connects: the ring's hold keys (again, queued, after every applied
    // configuration), the actions' callback, the find panel and the ring hot key.
    void apply(const VornConfig& config) override;
    void armRing() override;
    void setPerformAction(std::function<void(Hotkeys::Action)> perform) override;
    void showFind() override;
    void ringPress() override;
    // The desk commands and the layout submenu's choices, run by the window manager itself.
    void swap(int offset) override;
    void resize(double by) override;
    void toggleSplit() override;
    void nextTheme() override;
    void setCentre(uint32_t id) override;
    void openLayoutPicker() override;
    std::optional<LayoutModel> layoutModel(const std::string& display) override;
    void applyDwindlePreset(const std::string& preset, const std::string& display) override;
    // Toggles and workspaces.
    void toggleLayout() override;
    void toggleGaps() override;
    void toggleChrome() override;
    void focus(int offset) override;
    // Focus follows the mouse: the window manager's own switch, which its pointer poll reads.
    bool mouseFocusOn() const override;
    void setMouseFocusOn(bool on) override;
    void reconcile() override;
    void toggleExemptFocused() override;
    // Window moves and the tile profiles.
    void summonFloats() override;
    void moveWindow(uint32_t id, int index) override;
    void saveTileProfile(const std::string& name) override;
    void recallTileProfile(const std::string& name) override;
    void deleteTileProfile(const std::string& name) override;
    void writeStateNow() override;
    int releaseWindowsForQuit() override;
    bool applyShape(const std::string& spec, const std::string& display, bool persistToConfig) override;
    void switchWorkspace(int index) override;
    void moveFocused(int direction) override;
    void menuStateChanged() override;
    void onWorkspaceShown(std::function<void(int shown)> handler) override;
    // The wallpaper's next picture (the hot key).
    void cycleWallpaper() override;

    // Closes whatever window the number names, an own tile as its console row does.
    void closePanel(uint32_t id) override;
    // The own panels and tiles, the red alert and the looks (WindowManagerDeskPanels.cpp).
    void toggleWebPanel(const std::string& name) override;
    std::set<std::string> openWebPanels() const override;
    void toggleMessages() override;
    bool messagesOnDesk() const override;
    std::optional<bool> messagesPrivacy() const override;
    void setMessagesPrivacy(bool on) override;
    void toggleSetup() override;
    void tvKey() override;
    bool hasVideo() const override;
    void videoToggleMute() override;
    void videoAdjustVolume(int by) override;
    void videoNext() override;
    bool alertOn() const override;
    void setAlert(bool on) override;
    ThemeLookHost* lookHost() override;
    void setLookChanged(std::function<void()> changed) override;

    const std::shared_ptr<WindowManager>& windowManager() const { return wm_; }

private:
    RunLoop& loop_;
    std::shared_ptr<WindowManager> wm_;
    // The manager's own tiles and looks (made with it), which the panel, alert and look operations
    // reach.
    std::shared_ptr<DeskTiles> tiles_;
    std::shared_ptr<DeskLooks> looks_;
    // The control socket serving the manager, from start on.
    std::shared_ptr<ControlSocket> control_;
    // The 1 s machine sampler feeding the consoles' readouts and the deck plan.
    std::unique_ptr<Metrics::Sampler> metrics_;
    // The display's sleep and wake, which take every readout off screen and bring them back.
    std::vector<NotificationCenter::Observation> displaySleep_;
    // The consoles' desk input and click route, and the weather in their bars and the desktop
    // picture, made at start.
    std::shared_ptr<DeskConsoles> consoles_;
    std::shared_ptr<DeskWeather> weather_;
};

}  // namespace vorn
