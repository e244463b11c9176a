// First discovery: the windows of the regular applications, probed on each application's actor and
// taken under management on the main thread, each tiled on the display that holds its centre.
#include <fmt/format.h>

#include "Platform/desk/WindowList.h"
#include "Platform/system/Processes.h"
#include "Vorn/shell/Log.h"
#include "Vorn/windows/AX.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/FrameConversion.h"
#include "Vorn/windows/PrivateAX.h"
#include "Vorn/windows/WindowManager.h"
#include "VornCore/layout/RailName.h"
#include "VornCore/layout/SystemOverlay.h"

namespace vorn {
namespace {

// Every Accessibility message to another application gives up after this long.
constexpr float kMessagingTimeout = 0.25f;
// A window needs at least one of these to count as a real window.
constexpr const char* kWindowButtons[] = {"AXCloseButton", "AXMinimizeButton", "AXZoomButton", "AXFullScreenButton"};
// Bundles never tiled.
const std::set<std::string> kBuiltinExempt = {"com.apple.SecurityAgent", "com.apple.Passwords"};

struct AppWindows {
    std::vector<WindowProbe> probes;
    std::optional<WindowID> focused;
};

}  // namespace

void WindowManager::discoverAll(std::function<void()> completion) {
    auto running = NSWorkspace::shared().runningApplications();
    // Counts the applications still to report; the last one calls the completion.
    auto left = std::make_shared<size_t>(running.size() + 1);
    auto done = [left, completion = std::move(completion)] {
        if (--*left == 0 && completion) completion();
    };
    for (const auto& app : running)
        if (app) discover(*app, done);
        else done();
    done();
}

void WindowManager::discover(const NSRunningApplication& app, std::function<void()> completion) {
    pid_t pid = app.processIdentifier;
    if (app.activationPolicy != ActivationPolicy::Regular || pid == Processes::currentID()) {
        if (completion) completion();
        return;
    }
    std::string appName = RailName::shortName(app.localizedName.value_or("app"));
    if (appName.empty()) appName = "app";
    std::optional<std::string> bundle = app.bundleIdentifier;
    auto actorRef = actor(pid, appName);
    AXUIElementRef element;
    if (auto known = apps.find(pid); known != apps.end()) {
        element = known->second;
    } else {
        element = AXUIElementCreateApplication(pid);
        AXUIElementSetMessagingTimeout(element, kMessagingTimeout);
        apps[pid] = element;
        actorRef->write([element] { AXUIElementSetAttributeValue(element, "AXEnhancedUserInterface", CFValue(false)); });
    }
    if (app.isHidden) {
        if (completion) completion();
        return;
    }
    std::weak_ptr<WindowManager> weak = weak_from_this();
    actorRef->read<AppWindows>(
        [element] {
            AppWindows found;
            for (const auto& window : AX::elements(element, "AXWindows"))
                if (auto probed = probe(window)) found.probes.push_back(std::move(*probed));
            if (auto focusedWindow = AX::element(element, "AXFocusedWindow"))
                found.focused = PrivateAX::windowNumber(*focusedWindow);
            return found;
        },
        [weak, pid, appName, bundle, actorRef, completion = std::move(completion)](AppWindows found) {
            auto self = weak.lock();
            if (!self) return;
            if (found.focused) self->appFocused[pid] = *found.focused;
            for (const auto& probed : found.probes) self->consider(probed, pid, appName, bundle, actorRef);
            if (completion) completion();
        });
}

std::optional<WindowProbe> WindowManager::probe(const AXUIElementRef& element) {
    AXUIElementSetMessagingTimeout(element, kMessagingTimeout);
    auto number = PrivateAX::windowNumber(element);
    if (!number) return std::nullopt;
    if (AX::string(element, "AXSubrole") != std::optional<std::string>("AXStandardWindow")) return std::nullopt;
    if (AX::boolean(element, "AXMinimized").value_or(false) || AX::boolean(element, "AXFullScreen").value_or(false))
        return std::nullopt;
    auto position = AX::point(element, "AXPosition");
    auto size = AX::size(element, "AXSize");
    if (!position || !size) return std::nullopt;
    if (size->width < 80 || size->height < 60) return std::nullopt;
    bool hasButton = false;
    for (const char* button : kWindowButtons)
        if (AX::element(element, button)) {
            hasButton = true;
            break;
        }
    if (!hasButton) return std::nullopt;
    return WindowProbe{element, *number, FrameConversion::rect(*position, *size), AX::string(element, "AXTitle")};
}

bool WindowManager::consider(const WindowProbe& probe, pid_t pid, const std::string& appName,
                             const std::optional<std::string>& bundle, const std::shared_ptr<AXActor>& actorRef) {
    WindowID id = probe.id;
    if (windows.count(id)) return false;
    if (auto shown = onScreen(id); shown && !*shown) return true;
    DisplayState* display = displayFor(probe.frame);
    if (!display) return false;
    knownFrames[id] = probe.frame;
    Managed record;
    record.id = id;
    record.element = probe.element;
    record.actor = actorRef;
    record.pid = pid;
    record.appName = appName;
    record.bundleID = bundle;
    record.display = display->key;
    bool overlay = SystemOverlay::matches(probe.title, bundle);
    if ((bundle && (kBuiltinExempt.count(*bundle) || exemptApps.count(*bundle))) || overlay) {
        record.floating = true;
        record.sizeChecked = true;
        windows[id] = std::move(record);
        Log::info(fmt::format("⊙ {} #{} {} — floating", appName, id, overlay ? "system overlay" : "exempt"));
        return false;
    }
    record.workspace = display->current;
    windows[id] = std::move(record);
    if (!restoring) insertIntoLayout(id);
    std::string line = fmt::format("+ {} #{} {},{} {}×{}", appName, id, int64_t(probe.frame.x), int64_t(probe.frame.y),
                                   int64_t(probe.frame.w), int64_t(probe.frame.h));
    if (displays.size() >= 2) line += " on " + display->key;
    Log::info(line);
    if (!restoring) scheduleLayout();
    return false;
}

void WindowManager::insertIntoLayout(WindowID id) {
    auto it = windows.find(id);
    if (it == windows.end() || it->second.floating) return;
    auto display = displays.find(it->second.display);
    if (display == displays.end()) return;
    WorkspaceState& space = *display->second->spaces[size_t(it->second.workspace)];
    if (space.tree.contains(id)) return;
    std::optional<WindowID> near;
    if (focused && space.tree.contains(*focused)) near = focused;
    space.tree.insert(id, near);
}

}  // namespace vorn
