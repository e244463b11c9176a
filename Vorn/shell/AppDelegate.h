#pragma once
// The application delegate: the launch sequence (single instance, configuration, status item, the
// Accessibility gate), the start of the desk once the grant is there, the shutdown sequence, the
// status item with its mark and menu, the menu's actions and prompts, the update check flow, the
// dispatch of every desk action, and agent support. Main thread only; work it sends off the main
// thread (pruning, the agent helper, snap settings) comes back as posted jobs that hold the delegate
// weakly. The operations live in files named after them: AppDelegate.cpp (launch, start, shutdown),
// StatusMenu.cpp, MenuActions.cpp, ActionDispatch.cpp; the update check flow and agent support are
// components it owns (UpdateFlow.h, AgentSupportFlow.h).
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/core/SerialQueue.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/StatusItem.h"
#include "Vorn/shell/ShellServices.h"
#include "VornCore/hotkeys/HotkeyAction.h"
#include "VornCore/config/WebPanelCatalog.h"

namespace vorn {

class AgentSupportFlow;
class InstanceRegistry;
class UpdateFlow;

class AppDelegate : public ApplicationDelegate, public MenuDelegate, public std::enable_shared_from_this<AppDelegate> {
public:
    static std::shared_ptr<AppDelegate> make(ShellServices services, RunLoop& loop = RunLoop::main());
    ~AppDelegate() override;

    // ---- Fields.
    std::unique_ptr<ShellDesk> wm;
    std::unique_ptr<HotkeyRegistry> hotkeys;
    std::shared_ptr<StatusItem> statusItem;
    std::weak_ptr<Menu> layoutMenu;
    std::optional<uint64_t> trustTimer;
    std::optional<uint64_t> pasteCacheTimer;
    int shownWorkspace = 1;
    int unreadTexts = 0;
    // The web panels the menu lists (configured ones, then the built-in ones).
    std::vector<WebPanelCatalog::Entry> webPanelCatalog;

    ShellServices& services() { return services_; }
    AppConfig& config();
    RunLoop& loop() { return loop_; }

    // ---- Launch, start, shutdown (AppDelegate.cpp).
    void applicationDidFinishLaunching() override;
    void applicationWillTerminate() override;
    void start();
    void prunePastes();
    void terminateEarlierInstances();
    void onConfigChange(const VornConfig& config);

    // ---- Status item and menu (StatusMenu.cpp).
    void setupStatusItem();
    void drawStatusMark();
    std::shared_ptr<Menu> makeMenu();
    void rebuildMenu();
    std::shared_ptr<MenuItem> dovarHeader(const std::string& title, int accent);
    void menuWillOpen(Menu& menu) override;
    void menuDidClose(Menu& menu) override;
    void menuNeedsUpdate(Menu& menu) override;
    void pickLayoutKind(MenuItem& sender);
    void pickLayoutSpec(MenuItem& sender);
    std::optional<std::string> targetDisplay();
    std::string statusMarkText() const;

    // ---- Menu actions and prompts (MenuActions.cpp).
    void toggleBridgeAction();
    void toggleMultiTermAction();
    void toggleCloudflareAction();
    void toggleTolloAction();
    void askAction();
    void toggleWake(MenuItem& sender);
    void feedbackAction();
    void saveProfilePrompt();
    void profileAction(MenuItem& sender);
    void deleteProfileAction(MenuItem& sender);
    void panelToggleAction(MenuItem& sender);
    void toggleMessagesPrivacy();
    void addPanelPrompt();
    void removePanelAction(MenuItem& sender);
    void removePanel(const std::string& name);
    void toggleSnap(MenuItem& sender);
    void setMotion(MenuItem& sender);
    void openSetup();
    void toggleComms();
    void commsRouteAction(MenuItem& sender);
    void lookAction(MenuItem& sender);
    void toggleSpectrum(MenuItem& sender);
    void offerScreenRecording();
    void toggleKeepAlive(MenuItem& sender);

    void checkUpdatesAction();

    // ---- The update check flow (Vorn/shell/UpdateFlow.h), made with the delegate.
    std::shared_ptr<UpdateFlow> updates;

    // ---- Desk actions (ActionDispatch.cpp).
    void perform(Hotkeys::Action action);
    void menuAction(MenuItem& sender);

    // ---- Agent support (Vorn/shell/AgentSupportFlow.h), made with the delegate.
    std::shared_ptr<AgentSupportFlow> agentSupport;
    void agentSupportAction();

    // Fixed values.
    static constexpr double pruneInterval = 86'400;
    static constexpr double pruneKeep = 604'800;
    static constexpr double trustInterval = 1.5;
    static constexpr double updateDelay = 15;
    static constexpr double repairDelay = 3;
    static constexpr double remoteDelay = 2;
    static constexpr const char* fallbackBundleIdentifier = "com.telvane.vorn";

private:
    AppDelegate(ShellServices services, RunLoop& loop);
    // Runs `job` later on the main loop while the delegate exists.
    void afterDelay(double seconds, std::function<void(AppDelegate&)> job);
    void addHotkeyItem(Menu& menu, Hotkeys::Action action);
    std::shared_ptr<MenuItem> namedItem(const std::string& name, std::function<void(MenuItem&)> action);
    // One plain item per name, the name as represented object, each running `method`.
    std::shared_ptr<Menu> namesMenu(const std::vector<std::string>& names, void (AppDelegate::*method)(MenuItem&));
    std::shared_ptr<Menu> profilesMenu();
    std::shared_ptr<Menu> panelsMenu();
    std::shared_ptr<Menu> themeMenu();
    std::shared_ptr<Menu> motionMenu();
    std::shared_ptr<Menu> commsMenu();
    std::shared_ptr<MenuItem> action(const std::string& title, void (AppDelegate::*method)());
    std::shared_ptr<MenuItem> senderAction(const std::string& title, void (AppDelegate::*method)(MenuItem&));

    ShellServices services_;
    RunLoop& loop_;
    std::unique_ptr<InstanceRegistry> instances_;
    std::unique_ptr<SerialQueue> background_;
};

}  // namespace vorn
