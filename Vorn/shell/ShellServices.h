#pragma once
// Everything the application delegate reaches outside itself, gathered so that the program wires
// the real services and the tests wire fakes. standard() gives the program's set: the platform's
// trust check and consent preflight, the window manager behind WindowManagerDesk, and for every
// service not connected yet a logging stand-in that names the call it stands in for.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/graphics/Geometry.h"
#include "Vorn/agents/AgentHelper.h"
#include "Vorn/shell/HotkeyRegistry.h"
#include "Vorn/update/Installer.h"
#include "Vorn/shell/ShellDesk.h"
#include "Vorn/update/UpdateChecker.h"
#include "VornCore/Result.h"

namespace vorn {

class AppConfig;
class LaunchAgentService;
class RunLoop;
class URLSession;

struct ShellServices {
    // The configuration service (the shared one when none is given).
    AppConfig* config = nullptr;
    // Accessibility: whether this process is trusted; with `prompt` the system may ask the user.
    std::function<bool(bool prompt)> isTrusted;
    // The Developer Tools grant: granted, missing, or none when it cannot be checked.
    std::function<std::optional<bool>()> developerTools;
    // Creates the desk (the window manager); called once by start().
    std::function<std::unique_ptr<ShellDesk>()> makeDesk;
    // Creates the hot-key registry with the configuration's bindings (registered once, at creation).
    std::function<std::unique_ptr<HotkeyRegistry>(HotkeyRegistry::Handler, const std::map<std::string, std::string>& bindings)>
        makeHotkeys;
    std::shared_ptr<UpdateChecker> updater;
    std::shared_ptr<Installer> installer;
    std::shared_ptr<AgentHelper> agentHelper;
    std::shared_ptr<LaunchAgentService> keepAlive;
    URLSession* session = nullptr;
    // Where the feedback card's reports go and where updates come from.
    std::string feedbackEndpoint;
    std::string updateSite;  // the download page (the site's root)

    // Side services of the desk's start and the menu.
    std::function<void()> reevaluateSoftVolume;
    std::function<void()> refreshWake;
    std::function<void()> leader;
    std::function<void()> toggleCheatSheet;
    // Hands the leader key the callback that carries out the action it chose.
    std::function<void(HotkeyRegistry::Handler)> setLeaderPerform;
    // What the platform calls the key the menus show as ⌘, where it is not the Mac's ("Super" on X):
    // the cheat sheet and the status menu say it once. Empty: ⌘ is ⌘.
    std::string commandKeyName;
    std::function<void(std::string)> setCommandKeyName;
    std::function<Result<void, std::string>()> startRemote;
    std::function<void(bool)> applySpectrum;
    std::function<std::string()> spectrumState;
    std::function<void(const std::vector<std::string>&)> setVideoIDs;
    // Whether the status menu offers the Cloudflare tile; unset: the desk's Cloudflare client answers.
    std::function<bool()> cloudflareTokenPresent;
    std::function<std::vector<std::string>(bool)> setSnap;
    std::function<std::vector<std::string>()> tileProfiles;
    std::function<CGPoint()> mouseLocation;  // bottom-left-origin screen coordinates
    std::function<bool(const std::string&)> openURL;
    std::function<void()> activate;  // brings the application to the front
    std::function<void()> terminate;  // the application's normal termination
    // Opens the simulated desk's driver once the configuration is read and the status item is up,
    // so the desk can be driven (and granted) while the application waits for Accessibility.
    std::function<void()> serveDriver;

    static ShellServices standard(RunLoop& loop);
};

}  // namespace vorn
