/*
 * Answers Accessibility calls from typed descriptions of applications, windows and nodes held by
 * the window backend. A call usually clears its output, sends the application a message through
 * beginMessage, resolves the element into an AccessibilityTarget, and then answers according to
 * the element's kind. The read helpers turn one resolved description into a CFValue and build
 * fresh elements for whatever it refers to. The surface itself holds just the backend and the
 * trust found when it was made, so nothing read for one call is reused in the next.
 */
#include "Platform/desk/AccessibilitySurface.h"

#include "Platform/desk/AXElements.h"
#include "Platform/desk/AccessibilityTarget.h"
#include "Platform/desk/SystemCapabilities.h"
#include "Platform/desk/WindowBackend.h"

namespace vorn {

namespace {

using Kind = AXUIElement::Kind;

AXUIElementRef windowElement(pid_t pid, uint32_t window) { return AXElements::make(Kind::Window, pid, window); }

CFArray windowElements(pid_t pid, const std::vector<uint32_t>& windows) {
    CFArray list;
    for (uint32_t n : windows) list.emplace_back(windowElement(pid, n));
    return list;
}

// An element for a node below `window` at `path`, keeping the node's identity if it has one.
AXUIElementRef nodeElement(pid_t pid, uint32_t window, std::vector<int> path, uint64_t identity) {
    auto node = AXElements::make(Kind::Node, pid, window);
    node->path = std::move(path);
    node->node = identity;
    return node;
}

// An attribute the application has but that is empty at the moment gives kAXErrorNoValue; one it
// does not have gives kAXErrorAttributeUnsupported. AXEnhancedUserInterface counts as absent
// unless the application carries a setting for it, be it true or false.
AXError readApplication(const ClientApplication& app, const std::string& attribute, CFValue* value) {
    if (attribute == "AXRole") *value = CFValue("AXApplication");
    else if (attribute == "AXTitle") *value = CFValue(app.name);
    else if (attribute == "AXWindows") *value = CFValue(windowElements(app.pid, app.windows));
    else if (attribute == "AXChildren") {
        // A system window with a tree (Notification Center's) is a child of its application, though
        // never one of its AXWindows.
        CFArray list = windowElements(app.pid, app.windows);
        for (uint32_t n : app.treeWindows) list.emplace_back(windowElement(app.pid, n));
        *value = CFValue(std::move(list));
    } else if (attribute == "AXFocusedWindow" || attribute == "AXMainWindow") {
        // Both are optional: an application may have no focused or main window, and then there is
        // no element to build.
        auto n = attribute == "AXFocusedWindow" ? app.focusedWindow : app.mainWindow;
        if (!n) return kAXErrorNoValue;
        *value = CFValue(windowElement(app.pid, *n));
    } else if (attribute == "AXFrontmost") *value = CFValue(app.frontmost);
    else if (attribute == "AXHidden") *value = CFValue(app.hidden);
    else if (attribute == "AXEnhancedUserInterface" && app.enhancedUserInterface)
        *value = CFValue(*app.enhancedUserInterface);
    else return kAXErrorAttributeUnsupported;
    return kAXErrorSuccess;
}

// Needs the application as well as the window, because main and focused are recorded there. AXMain
// asks just whether this is the application's main window, while AXFocused also needs the
// application to be frontmost, so a background application's focused window reads false.
AXError readWindow(const ClientWindow& w, const ClientApplication& app, const std::string& attribute, CFValue* value) {
    if (attribute == "AXRole") *value = CFValue(w.role);
    else if (attribute == "AXSubrole") {
        if (w.subrole.empty()) return kAXErrorNoValue;
        *value = CFValue(w.subrole);
    } else if (attribute == "AXTitle") *value = CFValue(w.title);
    else if (attribute == "AXPosition") *value = AXValueCreate(w.frame.origin);
    else if (attribute == "AXSize") *value = AXValueCreate(w.frame.size);
    else if (attribute == "AXMinimized") *value = CFValue(w.minimised);
    else if (attribute == "AXFullScreen") {
        // Without a full-screen button the attribute is unsupported rather than false, in line
        // with isSettable, which then reports it as not settable.
        if (!(w.buttons & FullScreenButton)) return kAXErrorAttributeUnsupported;
        *value = CFValue(w.fullScreen);
    } else if (attribute == "AXMain") *value = CFValue(app.mainWindow == w.id);
    else if (attribute == "AXFocused") *value = CFValue(app.focusedWindow == w.id && app.frontmost);
    else if (attribute == "AXModal") *value = CFValue(w.modal);
    else if (attribute == "AXSheets" || attribute == "AXChildren") {
        // AXSheets and AXChildren share this branch: sheets are in both, buttons and nodes in
        // AXChildren alone. The order is buttons, sheets, then nodes.
        const bool children = attribute == "AXChildren";
        CFArray list;
        if (children)
            for (unsigned b : {CloseButton, MinimizeButton, ZoomButton, FullScreenButton})
                if (w.buttons & b) list.emplace_back(AXElements::button(w.pid, w.id, b));
        for (int i = 0; i < w.sheets; ++i) {
            auto sheet = AXElements::make(Kind::Sheet, w.pid, w.id);
            sheet->sheet = i;
            list.emplace_back(sheet);
        }
        // A node's path counts nodes alone, not its place in the list. With two buttons, one sheet
        // and two nodes the list has five entries, and the nodes at places 3 and 4 get the paths
        // {0} and {1}.
        if (children)
            for (size_t i = 0; i < w.nodes.size(); ++i) list.emplace_back(nodeElement(w.pid, w.id, {int(i)}, w.nodes[i]));
        *value = CFValue(std::move(list));
    } else if (unsigned b = AXElements::buttonForAttribute(attribute)) {
        // The attribute name is known here but this window lacks the button, hence no value rather
        // than unsupported.
        if (!(w.buttons & b)) return kAXErrorNoValue;
        *value = CFValue(AXElements::button(w.pid, w.id, b));
    } else if (attribute == "AXParent") *value = CFValue(AXElements::make(Kind::Application, w.pid));
    else return kAXErrorAttributeUnsupported;
    return kAXErrorSuccess;
}

AXError readNode(const AXUIElementRef& element, const ClientNode& n, const std::string& attribute, CFValue* value) {
    // Empty text means the node has none, so it is reported as kAXErrorNoValue and the output
    // stays as copyAttribute cleared it.
    auto text = [&](const std::string& s) {
        if (s.empty()) return kAXErrorNoValue;
        *value = CFValue(s);
        return kAXErrorSuccess;
    };
    if (attribute == "AXRole") return text(n.role);
    if (attribute == "AXSubrole") return text(n.subrole);
    if (attribute == "AXTitle") return text(n.title);
    if (attribute == "AXDescription") return text(n.description);
    if (attribute == "AXIdentifier") return text(n.identifier);
    if (attribute == "AXValue") {
        // Tested for presence, unlike the texts above.
        if (!n.value) return kAXErrorNoValue;
        *value = CFValue(*n.value);
        return kAXErrorSuccess;
    }
    if (attribute == "AXChildren") {
        CFArray list;
        for (size_t i = 0; i < n.children.size(); ++i) {
            // A child's path is its parent's path with its own index added: child 2 of the node at
            // {1} gets {1, 2}. The path is copied for each child so that the parent element stays
            // unchanged.
            std::vector<int> path = element->path;
            path.push_back(int(i));
            list.emplace_back(nodeElement(element->pid, element->window, std::move(path), n.children[i]));
        }
        *value = CFValue(std::move(list));
        return kAXErrorSuccess;
    }
    return kAXErrorAttributeUnsupported;
}

}  // namespace

std::optional<AccessibilitySurface> AccessibilitySurface::current() {
    // A window system that is not a WindowBackend has no typed interface to answer from; the
    // callers turn the empty result into kAXErrorCannotComplete.
    auto backend = std::dynamic_pointer_cast<WindowBackend>(WindowSystem::current());
    if (!backend) return std::nullopt;
    auto capabilities = SystemCapabilities::current();
    // Trust is fixed for the life of this surface, so one that is kept does not notice a later
    // grant or withdrawal.
    return AccessibilitySurface(std::move(backend), capabilities && capabilities->trusted());
}

// The order decides which error is heard: a null element first, then missing trust, then whatever
// the application's messaging gives. Later steps rely on the null check here before they read the
// element.
AXError AccessibilitySurface::beginMessage(const AXUIElementRef& element) {
    if (!element) return kAXErrorIllegalArgument;
    if (!trusted_) return kAXErrorAPIDisabled;
    // The system-wide element belongs to no single application, so there is none to wait for.
    if (element->kind == Kind::SystemWide) return kAXErrorSuccess;
    // A time-out of 0 is handed on as it is; the default is not filled in here.
    return backend_->messageApplication(element->pid, element->timeout.load());
}

// Resolves the element and drops the result, for callers that need to know whether it still stands
// for something but not what.
AXError AccessibilitySurface::validate(const AXUIElementRef& element) {
    AccessibilityTarget target;
    return target.resolve(*backend_, element);
}

AXError AccessibilitySurface::validateElement(const AXUIElementRef& element) {
    if (AXError err = beginMessage(element)) return err;
    return validate(element);
}

AXError AccessibilitySurface::copyAttribute(const AXUIElementRef& element, const std::string& attribute, CFValue* value) {
    if (!value) return kAXErrorIllegalArgument;
    *value = CFValue();
    // The output is already empty at this point, so a caller that ignores the error finds no value
    // left from an earlier call.
    if (AXError err = beginMessage(element)) return err;
    AccessibilityTarget target;
    // The switch below dereferences the parts of the target that belong to the element's kind, so
    // it must not be reached after a failed resolve.
    if (AXError err = target.resolve(*backend_, element)) return err;
    switch (element->kind) {
        case Kind::SystemWide:
            if (attribute == "AXRole") {
                *value = CFValue("AXSystemWide");
                return kAXErrorSuccess;
            }
            if (attribute == "AXFocusedApplication") {
                auto frontmost = backend_->frontmostClientApplication();
                if (!frontmost) return kAXErrorNoValue;
                *value = CFValue(AXElements::make(Kind::Application, *frontmost));
                return kAXErrorSuccess;
            }
            return kAXErrorAttributeUnsupported;
        case Kind::Application: return readApplication(*target.application, attribute, value);
        case Kind::Window: return readWindow(*target.window, *target.application, attribute, value);
        case Kind::Button:
            if (attribute == "AXRole") *value = CFValue("AXButton");
            else if (attribute == "AXSubrole") *value = CFValue(AXElements::buttonSubrole(element->button));
            else if (attribute == "AXEnabled") *value = CFValue(true);
            else if (attribute == "AXParent") *value = CFValue(windowElement(element->pid, element->window));
            else return kAXErrorAttributeUnsupported;
            return kAXErrorSuccess;
        case Kind::Sheet:
            if (attribute == "AXRole") *value = CFValue("AXSheet");
            else if (attribute == "AXParent") *value = CFValue(windowElement(element->pid, element->window));
            else return kAXErrorAttributeUnsupported;
            return kAXErrorSuccess;
        case Kind::Node: return readNode(element, *target.node, attribute, value);
    }
    return kAXErrorAttributeUnsupported;
}

// Kinds and attributes not named here succeed with false instead of giving an error, so success
// alone does not mean that an attribute can be written.
AXError AccessibilitySurface::isSettable(const AXUIElementRef& element, const std::string& attribute, bool* settable) {
    if (!settable) return kAXErrorIllegalArgument;
    *settable = false;
    if (AXError err = beginMessage(element)) return err;
    AccessibilityTarget target;
    if (AXError err = target.resolve(*backend_, element)) return err;
    if (element->kind == Kind::Application) {
        *settable = (attribute == "AXEnhancedUserInterface" && target.application->enhancedUserInterface) ||
                    attribute == "AXFocusedWindow" || attribute == "AXFrontmost" || attribute == "AXHidden";
    } else if (element->kind == Kind::Window) {
        // Full screen blocks both moving and resizing, a fixed size just resizing: a fixed-size
        // window outside full screen answers true for AXPosition and false for AXSize.
        const ClientWindow& w = *target.window;
        if (attribute == "AXPosition") *settable = !w.fullScreen;
        else if (attribute == "AXSize") *settable = !w.fullScreen && !w.fixedSize;
        else if (attribute == "AXFullScreen") *settable = (w.buttons & FullScreenButton) != 0;
        else *settable = attribute == "AXMinimized" || attribute == "AXMain" || attribute == "AXFocused";
    }
    return kAXErrorSuccess;
}

AXError AccessibilitySurface::beginNames(const AXUIElementRef& element, std::vector<std::string>* names,
                                         AccessibilityTarget& target) {
    if (!names) return kAXErrorIllegalArgument;
    // Cleared before the first step that can fail for the element, so an error leaves an empty
    // list. The target is filled for the caller, which needs it to choose names.
    names->clear();
    if (AXError err = beginMessage(element)) return err;
    return target.resolve(*backend_, element);
}

AXError AccessibilitySurface::attributeNames(const AXUIElementRef& element, std::vector<std::string>* names) {
    AccessibilityTarget target;
    if (AXError err = beginNames(element, names, target)) return err;
    switch (element->kind) {
        case Kind::SystemWide: *names = {"AXRole", "AXFocusedApplication"}; break;
        case Kind::Application:
            *names = {"AXRole", "AXTitle", "AXWindows", "AXChildren", "AXFocusedWindow", "AXMainWindow", "AXFrontmost", "AXHidden"};
            if (target.application->enhancedUserInterface) names->push_back("AXEnhancedUserInterface");
            break;
        // The list is the same for all windows, so a listed name can still have nothing to read:
        // AXFullScreenButton gives kAXErrorNoValue on a window without that button.
        case Kind::Window:
            *names = {"AXRole", "AXSubrole", "AXTitle", "AXPosition", "AXSize", "AXMinimized", "AXFullScreen",
                      "AXMain", "AXFocused", "AXModal", "AXSheets", "AXChildren", "AXCloseButton",
                      "AXMinimizeButton", "AXZoomButton", "AXFullScreenButton", "AXParent"};
            break;
        case Kind::Button: *names = {"AXRole", "AXSubrole", "AXEnabled", "AXParent"}; break;
        case Kind::Sheet: *names = {"AXRole", "AXParent"}; break;
        case Kind::Node:
            *names = {"AXRole", "AXSubrole", "AXTitle", "AXDescription", "AXIdentifier", "AXValue", "AXChildren"};
            break;
    }
    return kAXErrorSuccess;
}

AXError AccessibilitySurface::actionNames(const AXUIElementRef& element, std::vector<std::string>* names) {
    AccessibilityTarget target;
    if (AXError err = beginNames(element, names, target)) return err;
    switch (element->kind) {
        case Kind::Window: *names = {"AXRaise"}; break;
        case Kind::Button: *names = {"AXPress"}; break;
        // A node that reports no actions is given AXPress; one that reports some gets exactly
        // those, without AXPress being added.
        case Kind::Node: *names = target.node->actions.empty() ? std::vector<std::string>{"AXPress"} : target.node->actions; break;
        // Applications, sheets and the system-wide element have no actions here: the list stays
        // empty and the call succeeds.
        default: break;
    }
    return kAXErrorSuccess;
}

AXError AccessibilitySurface::elementAt(const AXUIElementRef& element, CGPoint point, AXUIElementRef* hit) {
    if (!hit) return kAXErrorIllegalArgument;
    *hit = nullptr;
    if (AXError err = beginMessage(element)) return err;
    // Comes before the test of the kind, so an element that no longer resolves gives its own error
    // rather than kAXErrorIllegalArgument.
    if (AXError err = validate(element)) return err;
    if (element->kind != Kind::SystemWide && element->kind != Kind::Application) return kAXErrorIllegalArgument;
    // Left empty for the system-wide element, which lets a window of any application be hit; an
    // application element limits the search to its own pid.
    std::optional<pid_t> only;
    if (element->kind == Kind::Application) only = element->pid;
    auto top = backend_->accessibleWindowAt(point, only);
    // A point with no matching window is not a failure of the call but an absent value. A hit is
    // answered with the window's element.
    if (!top) return kAXErrorNoValue;
    *hit = windowElement(top->pid, top->id);
    return kAXErrorSuccess;
}

// Does not go through beginMessage, so the application is not asked whether it answers in time;
// the null and trust checks are therefore made here.
AXError AccessibilitySurface::windowNumber(const AXUIElementRef& element, uint32_t* number) {
    if (!element || !number) return kAXErrorIllegalArgument;
    if (!trusted_) return kAXErrorAPIDisabled;
    if (element->kind != Kind::Window) return kAXErrorIllegalArgument;
    // The number is already in the element, but it is given out just when the window still
    // resolves.
    if (AXError err = validate(element)) return err;
    *number = element->window;
    return kAXErrorSuccess;
}

}  // namespace vorn
