// Discovery: the windows of the regular applications, probed on each application's actor and taken
// under management on the main thread: tiled on the display that holds them, floated when exempt, a
// system overlay or ruled so, handed the slot of a window they replace, or left for a second look
// when not shown yet.
#include <fmt/format.h>

#include "Platform/system/Processes.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/DeskObservation.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/AX.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/FloatRaise.h"
#include "Vorn/windows/FrameConversion.h"
#include "Vorn/windows/PrivateAX.h"
#include "Vorn/windows/WindowListReaders.h"
#include "Vorn/windows/BuiltinExempt.h"
#include "Vorn/windows/WindowManager.h"
#include "VornCore/layout/RailName.h"
#include "VornCore/layout/SystemOverlay.h"

namespace vorn {
namespace {

// A window needs at least one of these to count as a real window.
constexpr const char* kWindowButtons[] = {"AXCloseButton", "AXMinimizeButton", "AXZoomButton", "AXFullScreenButton"};
// A window minimised this recently is not picked back up by a rediscovery.
constexpr double kMinimisedQuiet = 1.5;

// What one read on the application's actor brings back to the main thread. `focused` is taken
// without the checks `probeWindow` makes, so it can name a window that is not among `probes`.
struct AppWindows {
    std::vector<WindowProbe> probes;
    std::optional<WindowID> focused;
};

}  // namespace

void WindowManager::discoverAll(std::function<void()> completion) {
    std::vector<NSRunningApplicationRef> eligible;
    for (const auto& app : NSWorkspace::shared().runningApplications())
        if (app && app->activationPolicy == ActivationPolicy::Regular &&
            app->processIdentifier != Processes::currentID() && !app->isTerminated)
            eligible.push_back(app);
    // Counts the applications still to report; the last one calls the completion on the main queue.
    auto left = std::make_shared<size_t>(eligible.size() + 1);
    std::weak_ptr<WindowManager> weak = weak_from_this();
    // Each `discover` gets its own copy of this callback, and the copies share one counter. The
    // completion is posted to the loop, not called here, so it never runs inside the `discoverAll`
    // call that started it.
    auto done = [left, weak, completion = std::move(completion)] {
        if (--*left != 0 || !completion) return;
        if (auto self = weak.lock()) self->loop_.post(completion);
    };
    for (const auto& app : eligible) discover(*app, done);
    // Gives back the extra one in the count. With three applications the counter starts at 4, so
    // it can't reach zero while the loop is still starting reads, even when `discover` completes
    // at once for a hidden application. With none it goes from 1 to 0 here and the completion is
    // still posted.
    done();
}

// Runs the completion inline when the application is refused or hidden, otherwise after its
// windows have been read and considered. A caller must cope with both.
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
    // An entry in `apps` marks the application as already set up: a later discovery reuses the
    // element and does not register a second observer.
    if (auto known = apps.find(pid); known != apps.end()) {
        element = known->second;
    } else {
        element = AXUIElementCreateApplication(pid);
        AXUIElementSetMessagingTimeout(element, AX::kMessagingTimeout);
        apps[pid] = element;
        observation->observeOnActor(pid, element, actorRef);
        actorRef->write([element] { AXUIElementSetAttributeValue(element, "AXEnhancedUserInterface", CFValue(false)); });
    }
    // Tested after the set-up above, so a hidden application is still observed although its
    // windows are not read now.
    if (app.isHidden) {
        if (completion) completion();
        return;
    }
    std::weak_ptr<WindowManager> weak = weak_from_this();
    // The completion waits in the actor's own queue: a strong reference there would keep the actor,
    // and so its queue thread, alive after the manager has gone.
    std::weak_ptr<AXActor> weakActor = actorRef;
    // The first function makes the blocking Accessibility calls on the actor, touching nothing of
    // the manager. The second takes the result on the main thread, where the managed windows may
    // be changed.
    actorRef->read<AppWindows>(
        [element] {
            AppWindows found;
            for (const auto& window : AX::elements(element, "AXWindows"))
                if (auto probed = probeWindow(window)) found.probes.push_back(std::move(*probed));
            if (auto focusedWindow = AX::element(element, "AXFocusedWindow"))
                found.focused = PrivateAX::windowNumber(*focusedWindow);
            return found;
        },
        [weak, pid, appName, bundle, weakActor, completion = std::move(completion)](AppWindows found) {
            auto self = weak.lock();
            auto actorRef = weakActor.lock();
            if (!self || !actorRef) return;
            if (found.focused) self->appFocused[pid] = *found.focused;
            // Must be worked out before the loop below: `consider` may store the focused window,
            // and it would then no longer look new.
            const bool focusedIsNew = found.focused && !self->windows.count(*found.focused);
            for (const auto& probed : found.probes) self->consider(probed, pid, appName, bundle, actorRef);
            // An application that came forward before its windows were known here (one just
            // launched: its activation arrives before discovery) has its focused window taken now.
            // Start-up reads the focus once discovery is done.
            if (focusedIsNew && !self->restoring && self->windows.count(*found.focused))
                if (auto front = NSWorkspace::shared().frontmostApplication(); front && front->processIdentifier == pid)
                    self->updateFocus();
            if (completion) completion();
        });
}

// Reads one window through blocking calls to its application, so it belongs on the actor. A window
// that lacks a number, position or size, or fails a test below, gives none and is skipped.
std::optional<WindowProbe> probeWindow(const AXUIElementRef& element) {
    AXUIElementSetMessagingTimeout(element, AX::kMessagingTimeout);
    auto number = PrivateAX::windowNumber(element);
    if (!number) return std::nullopt;
    if (AX::string(element, "AXSubrole") != std::optional<std::string>("AXStandardWindow")) return std::nullopt;
    // An attribute that can't be read counts as false here: the window is refused only when it
    // says it is minimised or full screen.
    if (AX::boolean(element, "AXMinimized").value_or(false) || AX::boolean(element, "AXFullScreen").value_or(false))
        return std::nullopt;
    auto position = AX::point(element, "AXPosition");
    auto size = AX::size(element, "AXSize");
    if (!position || !size) return std::nullopt;
    // The bounds are inclusive: 80 by 60 passes, 79 by 60 does not.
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

// True only for a window the window server reports as not shown, which deserves a second look.
// False covers every other outcome, a window taken under management included, so it doesn't mean
// refusal.
bool WindowManager::consider(const WindowProbe& probe, pid_t pid, const std::string& appName,
                             const std::optional<std::string>& bundle, const std::shared_ptr<AXActor>& actorRef) {
    const WindowID id = probe.id;
    if (windows.count(id)) return false;
    const double now = loop_.now();
    // A window minimised at 10.0 s is refused at 11.4 s and considered again from 11.5 s.
    if (auto minimised = minimisedAt.find(id); minimised != minimisedAt.end() && now - minimised->second < kMinimisedQuiet) {
        Log::info(fmt::format("⤓ {} #{} went to the Dock a moment ago — not picking it back up", appName, id));
        return false;
    }
    // Only a definite "not shown" defers the window; when the answer is unknown it goes on.
    if (auto shown = windowOnScreen(id); shown && !*shown) return true;
    DisplayState* display = displayFor(probe.frame);
    if (!display) return false;
    // Comes before any record is made: a tab that replaces its sibling takes over that slot and
    // must not be tiled as a second window.
    if (auto sibling = observation->tabSibling(probe, pid)) {
        observation->handover(*sibling, probe, pid, actorRef);
        return false;
    }
    knownFrames[id] = probe.frame;
    Managed record;
    record.id = id;
    record.element = probe.element;
    record.actor = actorRef;
    record.pid = pid;
    record.appName = appName;
    record.bundleID = bundle;
    record.display = display->key;

    const bool overlay = SystemOverlay::matches(probe.title, bundle);
    // Tested before the configuration's rules, so a rule can't tile an exempt application or a
    // system overlay.
    if ((bundle && (builtinExempt().count(*bundle) || exemptApps.count(*bundle))) || overlay) {
        record.floating = true;
        record.exempt = true;
        record.sizeChecked = true;
        storeWindow(std::move(record));
        observation->observeWindow(probe.element, pid);
        Log::info(fmt::format("⊙ {} #{} {} — floating", appName, id, overlay ? "system overlay" : "exempt"));
        consoleWindows->refreshList(*display);
        FloatRaise::raiseUnlessMinimised(probe.element, actorRef, fmt::format("{} #{}", appName, id));
        return false;
    }

    // The current workspace is the default; only a workspace rule below changes it.
    record.workspace = display->current;
    using Kind = VornConfig::RuleAction::Kind;
    if (auto rule = placement->matchRule(bundle, probe.title)) {
        switch (rule->action.kind) {
        case Kind::exempt:
        case Kind::float_:
            // Unlike the exempt case above, the window isn't marked exempt, belongs to the current
            // workspace and isn't raised.
            record.floating = true;
            record.sizeChecked = true;
            storeWindow(std::move(record));
            observation->observeWindow(probe.element, pid);
            Log::info(fmt::format("⊙ {} #{} floating by rule", appName, id));
            consoleWindows->refreshList(*display);
            return false;
        case Kind::workspace: {
            const int wanted = rule->action.workspace;
            bool inUse = false;
            auto front = NSWorkspace::shared().frontmostApplication();
            // The rule gives way while the user works in the application: it is frontmost and
            // already has a window on this display's current workspace. With a rule for workspace
            // 3 and the user on 1, a new window then stays on 1.
            if (front && front->processIdentifier == pid)
                for (const auto& [other, managed] : windows)
                    if (managed.pid == pid && managed.display == display->key && managed.workspace == display->current) {
                        inUse = true;
                        break;
                    }
            if (inUse)
                Log::info(fmt::format("+ {} #{} stays on workspace {} — a window of the app in use (rule → {} skipped)",
                                      appName, id, display->current + 1, wanted));
            else
                record.workspace = std::clamp(wanted - 1, 0, DisplayState::workspaceCount - 1);
            break;
        }
        default:
            record.hint = rule->action;
            break;
        }
    }

    // Copied out because the record is moved away on the next line.
    const int workspace = record.workspace;
    storeWindow(std::move(record));
    // During the start-up restore the window is only recorded and observed; `restoreWindows` fits
    // the trees to the live windows after discovery. Otherwise the record must already be stored,
    // since `insertIntoLayout` gets only the id.
    if (!restoring) {
        placement->insertIntoLayout(id);
        // The window has its leaf in the hidden workspace's tree by now, but is still on screen
        // where it opened, so it is moved to the parking corner with its probed size.
        if (workspace != display->current) {
            workspaces->park(id, CGSize{probe.frame.w, probe.frame.h});
            Log::info(fmt::format("+ {} #{} → workspace {} by rule (parked)", appName, id, workspace + 1));
        }
    }
    observation->observeWindow(probe.element, pid);
    std::string line = fmt::format("+ {} #{} {},{} {}×{}", appName, id, int64_t(probe.frame.x), int64_t(probe.frame.y),
                                   int64_t(probe.frame.w), int64_t(probe.frame.h));
    if (displays.size() >= 2) line += " on " + display->key;
    Log::info(line);
    if (!restoring) scheduleLayout();
    return false;
}

}  // namespace vorn
