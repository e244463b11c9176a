// The desk's answers to Accessibility messages: attributes, writes (clamped as the application
// would clamp them), actions, hit tests, messaging time-outs and the real error codes.
#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include "Platform/desk/AXElements.h"
#include "Platform/desk/DeskInternals.h"

namespace vorn {

namespace {

using Kind = AXUIElement::Kind;

using AXElements::buttonForAttribute;
using AXElements::buttonSubrole;

AXUIElementRef makeElement(Kind kind, pid_t pid, uint32_t window = 0) { return AXElements::make(kind, pid, window); }
AXUIElementRef buttonElement(pid_t pid, uint32_t window, unsigned button) { return AXElements::button(pid, window, button); }

}  // namespace

// Lets `seconds` of the desk's clock pass in one of three ways: a real sleep when the clock runs
// by itself, an advance of a manual clock on the loop's own thread, or polling a manual clock from
// another thread. beginMessage calls it with `mutex` released, so other threads can use the desk
// meanwhile.
void Desk::Internals::waitOnClock(double seconds) {
    // With no latency the clock is neither read nor moved.
    if (seconds <= 0) return;
    Clock& clock = desk.main_.clock();
    if (!clock.isManual()) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        return;
    }
    // A call made on the main loop's own thread would wait for a clock only that thread moves: the
    // desk moves it by the latency instead, and the loop's timers catch up on its next turn.
    if (desk.main_.isLoopThread()) {
        if (auto* manual = dynamic_cast<ManualClock*>(&clock)) {
            manual->advance(seconds);
            return;
        }
    }
    // The simulated application answers when the desk's clock has moved on far enough.
    double deadline = clock.now() + seconds;
    // The deadline is fixed before the count goes up, so a thread that sees the count and then
    // advances the clock by the full latency does reach the deadline. The count must come down
    // again on leaving, or a finished message would still look like a waiting one.
    ++waitingMessages;
    while (clock.now() < deadline) std::this_thread::sleep_for(std::chrono::microseconds(200));
    --waitingMessages;
}

// The first step of the messages in this class, apart from windowNumber: it checks permission and
// spends the application's latency or the time-out. It returns without the lock, and the desk may
// have changed during the wait, so callers lock `mutex` and run validateLocked before they touch
// the element's target.
AXError Desk::Internals::beginMessage(const AXUIElementRef& element) {
    if (!element) return kAXErrorIllegalArgument;
    if (!desk.trusted_) return kAXErrorAPIDisabled;
    // The system-wide element belongs to no single application, so no latency or time-out applies
    // to it.
    if (element->kind == Kind::SystemWide) return kAXErrorSuccess;
    double latency;
    {
        // The lock covers only the reading of the application's state. Held through the wait
        // below, it would shut other threads out of the desk for the whole latency.
        std::lock_guard lock(mutex);
        auto app = appLocked(element->pid);
        if (!app) return kAXErrorCannotComplete;
        // An infinite latency is larger than any finite time-out, so a hung application takes the
        // time-out path below without a case of its own.
        latency = app->hung ? std::numeric_limits<double>::infinity() : app->latency;
    }
    // Zero or less on the element means that it has no time-out of its own and the desk's default
    // counts.
    double timeout = element->timeout.load();
    if (timeout <= 0) timeout = desk.defaultTimeout_.load();
    // With a time-out of 1.5 seconds, a latency of 2 waits 1.5 and fails. A latency of exactly 1.5
    // waits just as long and succeeds, because the comparison is strict.
    if (latency > timeout) {
        waitOnClock(timeout);
        return kAXErrorCannotComplete;
    }
    waitOnClock(latency);
    return kAXErrorSuccess;
}

namespace {

// Searches depth first, a node before its children. The result points into the tree itself, so it
// is good only while the lock is held and the tree is unchanged.
const DeskNode* nodeWithUid(const std::vector<DeskNode>& level, uint64_t uid) {
    for (const DeskNode& n : level) {
        if (n.uid == uid) return &n;
        if (const DeskNode* found = nodeWithUid(n.children, uid)) return found;
    }
    return nullptr;
}

// An element for the child at `index` of `parent`'s path, keeping the child's identity if it has one.
AXUIElementRef childElement(pid_t pid, uint32_t window, std::vector<int> path, const DeskNode& child) {
    auto c = std::make_shared<AXUIElement>(AXUIElement::Kind::Node, pid, window);
    c->path = std::move(path);
    // A uid of 0 means the child has no identity, and nodeLocked then finds it by its path alone.
    c->node = child.uid;
    return c;
}

}  // namespace

// Finds the node an element stands for, by identity if it has one and otherwise by position. Null
// means the window is gone, the path is empty or the node cannot be found. The pointer leads into
// the window's tree, so callers must keep the lock while they use it.
const DeskNode* Desk::Internals::nodeLocked(const AXUIElementRef& element) const {
    auto it = windows.find(element->window);
    if (it == windows.end() || element->path.empty()) return nullptr;
    // A node with an identity stays itself while its siblings come and go; once gone, it is gone.
    if (element->node != 0) return nodeWithUid(it->second.children, element->node);
    // Each index picks a child one level further down: {1, 0} is the first child of the window's
    // second child. Without an identity the path is all there is, so when siblings are inserted or
    // removed the same path can name a different node.
    const std::vector<DeskNode>* level = &it->second.children;
    const DeskNode* node = nullptr;
    for (int i : element->path) {
        if (i < 0 || size_t(i) >= level->size()) return nullptr;
        node = &(*level)[i];
        level = &node->children;
    }
    return node;
}

// Tells whether the element's target still exists. After success, and while the lock stays held,
// callers rely on it: `apps.at` and `windows.at` find their entries and nodeLocked does not return
// null for a node element.
AXError Desk::Internals::validateLocked(const AXUIElementRef& element) const {
    if (element->kind == Kind::SystemWide) return kAXErrorSuccess;
    auto app = apps.find(element->pid);
    if (app == apps.end() || app->second.terminated) return kAXErrorInvalidUIElement;
    if (element->kind == Kind::Application) return kAXErrorSuccess;
    auto it = windows.find(element->window);
    // A window number alone is not enough: the window must also belong to the element's process.
    // Windows marked `own` are answered as if they did not exist, in line with elementAt.
    if (it == windows.end() || it->second.pid != element->pid || it->second.own) return kAXErrorInvalidUIElement;
    auto& w = it->second;
    switch (element->kind) {
        // A button element lives only as long as its window has that button's bit set.
        case Kind::Button: return (w.buttons & element->button) ? kAXErrorSuccess : kAXErrorInvalidUIElement;
        // Sheets are known by index alone, so with two sheets 0 and 1 are valid and 2 is not. When
        // a window loses a sheet, the highest index becomes invalid.
        case Kind::Sheet: return element->sheet >= 0 && element->sheet < w.sheets ? kAXErrorSuccess : kAXErrorInvalidUIElement;
        case Kind::Node: return nodeLocked(element) ? kAXErrorSuccess : kAXErrorInvalidUIElement;
        default: return kAXErrorSuccess;
    }
}

// Reads one attribute. An attribute that the element's kind has but that is empty at the moment
// gives kAXErrorNoValue, while one the kind lacks gives kAXErrorAttributeUnsupported. The value is
// cleared before the message is sent, so a failed call leaves no earlier answer in it.
AXError Desk::Internals::copyAttribute(const AXUIElementRef& element, const std::string& attribute, CFValue* value) {
    if (!value) return kAXErrorIllegalArgument;
    *value = CFValue();
    // kAXErrorSuccess is zero, so the condition holds only for a real error.
    if (AXError err = beginMessage(element)) return err;
    // The lock is held from the validation to the finished answer, so the target cannot disappear
    // between the two.
    std::lock_guard lock(mutex);
    if (AXError err = validateLocked(element)) return err;
    // Shared by AXWindows and AXChildren, so that both start from the same windows in the same
    // order.
    auto windowList = [&](pid_t pid) {
        CFArray list;
        for (uint32_t n : appWindowsLocked(pid)) list.emplace_back(makeElement(Kind::Window, pid, n));
        return list;
    };
    switch (element->kind) {
        case Kind::SystemWide: {
            if (attribute == "AXRole") { *value = CFValue("AXSystemWide"); return kAXErrorSuccess; }
            if (attribute == "AXFocusedApplication") {
                if (!frontmost) return kAXErrorNoValue;
                *value = CFValue(makeElement(Kind::Application, *frontmost));
                return kAXErrorSuccess;
            }
            return kAXErrorAttributeUnsupported;
        }
        case Kind::Application: {
            auto& app = apps.at(element->pid);
            if (attribute == "AXRole") *value = CFValue("AXApplication");
            else if (attribute == "AXTitle") *value = CFValue(app.name);
            else if (attribute == "AXWindows") *value = CFValue(windowList(element->pid));
            else if (attribute == "AXChildren") {
                // A system window with an Accessibility tree (Notification Center's) is a child of its
                // application, though never one of its AXWindows.
                CFArray list = windowList(element->pid);
                for (uint32_t n : order) {
                    const DeskWindow& w = windows.at(n);
                    // Both conditions matter: a chrome window with an empty tree is left out of
                    // the children.
                    if (w.pid == element->pid && w.chrome && !w.children.empty())
                        list.emplace_back(makeElement(Kind::Window, element->pid, n));
                }
                *value = CFValue(std::move(list));
            }
            else if (attribute == "AXFocusedWindow" || attribute == "AXMainWindow") {
                auto n = attribute == "AXFocusedWindow" ? app.focusedWindow : app.mainWindow;
                // The stored number is looked up again, so a focused or main window that no longer
                // exists gives no value rather than an element that is already invalid.
                if (!n || !windows.count(*n)) return kAXErrorNoValue;
                *value = CFValue(makeElement(Kind::Window, element->pid, *n));
            } else if (attribute == "AXFrontmost") *value = CFValue(frontmost == element->pid);
            else if (attribute == "AXHidden") *value = CFValue(app.hidden);
            else if (attribute == "AXEnhancedUserInterface") *value = CFValue(app.enhancedUserInterface);
            else return kAXErrorAttributeUnsupported;
            return kAXErrorSuccess;
        }
        case Kind::Window: {
            auto& w = windows.at(element->window);
            auto& app = apps.at(element->pid);
            if (attribute == "AXRole") *value = CFValue(w.role);
            else if (attribute == "AXSubrole") {
                // An empty subrole stands for none, and the caller is told so instead of getting
                // an empty string.
                if (w.subrole.empty()) return kAXErrorNoValue;
                *value = CFValue(w.subrole);
            } else if (attribute == "AXTitle") *value = CFValue(w.title);
            else if (attribute == "AXPosition") *value = AXValueCreate(w.bounds.origin);
            else if (attribute == "AXSize") *value = AXValueCreate(w.bounds.size);
            else if (attribute == "AXMinimized") *value = CFValue(w.minimized);
            else if (attribute == "AXFullScreen") {
                // Full screen is an attribute only of windows with the full-screen button.
                // setAttribute refuses the same windows with the same code.
                if (!(w.buttons & FullScreenButton)) return kAXErrorAttributeUnsupported;
                *value = CFValue(w.fullScreen);
            } else if (attribute == "AXMain") *value = CFValue(app.mainWindow == w.number);
            else if (attribute == "AXFocused") *value = CFValue(app.focusedWindow == w.number && frontmost == w.pid);
            else if (attribute == "AXModal") *value = CFValue(w.modal);
            else if (attribute == "AXSheets" || attribute == "AXChildren") {
                // The children come in a fixed order: title bar buttons, then sheets, then nodes.
                // AXSheets takes only the middle part.
                CFArray list;
                if (attribute == "AXChildren")
                    for (unsigned b : {CloseButton, MinimizeButton, ZoomButton, FullScreenButton})
                        if (w.buttons & b) list.emplace_back(buttonElement(element->pid, w.number, b));
                for (int i = 0; i < w.sheets; ++i) {
                    auto s = makeElement(Kind::Sheet, element->pid, w.number);
                    s->sheet = i;
                    list.emplace_back(s);
                }
                // A node's path counts from the window's own node list and not from its place in
                // this answer. With three buttons and one sheet, the first node is the fifth
                // child, yet its path is {0}.
                if (attribute == "AXChildren")
                    for (size_t i = 0; i < w.children.size(); ++i)
                        list.emplace_back(childElement(element->pid, w.number, {int(i)}, w.children[i]));
                *value = CFValue(std::move(list));
            } else if (unsigned b = buttonForAttribute(attribute)) {
                // The attribute is known for windows in general, so a missing button is an absent
                // value and not an unsupported attribute.
                if (!(w.buttons & b)) return kAXErrorNoValue;
                *value = CFValue(buttonElement(element->pid, w.number, b));
            } else if (attribute == "AXParent") *value = CFValue(makeElement(Kind::Application, element->pid));
            else return kAXErrorAttributeUnsupported;
            return kAXErrorSuccess;
        }
        case Kind::Button: {
            if (attribute == "AXRole") *value = CFValue("AXButton");
            else if (attribute == "AXSubrole") *value = CFValue(buttonSubrole(element->button));
            else if (attribute == "AXEnabled") *value = CFValue(true);
            else if (attribute == "AXParent") *value = CFValue(makeElement(Kind::Window, element->pid, element->window));
            else return kAXErrorAttributeUnsupported;
            return kAXErrorSuccess;
        }
        case Kind::Sheet: {
            if (attribute == "AXRole") *value = CFValue("AXSheet");
            else if (attribute == "AXParent") *value = CFValue(makeElement(Kind::Window, element->pid, element->window));
            else return kAXErrorAttributeUnsupported;
            return kAXErrorSuccess;
        }
        case Kind::Node: {
            // validateLocked has just found this node under the same lock, so the pointer is not
            // null.
            auto n = nodeLocked(element);
            // Text attributes share one rule: an empty string in the node means the attribute has
            // no value.
            auto text = [&](const std::string& s) {
                if (s.empty()) return kAXErrorNoValue;
                *value = CFValue(s);
                return kAXErrorSuccess;
            };
            if (attribute == "AXRole") return text(n->role);
            if (attribute == "AXSubrole") return text(n->subrole);
            if (attribute == "AXTitle") return text(n->title);
            if (attribute == "AXDescription") return text(n->description);
            if (attribute == "AXIdentifier") return text(n->identifier);
            if (attribute == "AXValue") {
                if (!n->value) return kAXErrorNoValue;
                *value = CFValue(*n->value);
                return kAXErrorSuccess;
            }
            if (attribute == "AXChildren") {
                CFArray list;
                for (size_t i = 0; i < n->children.size(); ++i) {
                    // Each child's path is this element's path plus the child's index, so the
                    // children of {2} get {2, 0}, {2, 1} and so on. The copy is needed because the
                    // element's own path must stay as it is.
                    std::vector<int> path = element->path;
                    path.push_back(int(i));
                    list.emplace_back(childElement(element->pid, element->window, std::move(path), n->children[i]));
                }
                *value = CFValue(std::move(list));
                return kAXErrorSuccess;
            }
            return kAXErrorAttributeUnsupported;
        }
    }
    return kAXErrorAttributeUnsupported;
}

// Writes one attribute. The changes are made under the lock and their notices gathered in `out`,
// which is sent once the lock is released. Each early return comes before a change is made, so no
// gathered notice is lost with it.
AXError Desk::Internals::setAttribute(const AXUIElementRef& element, const std::string& attribute, const CFValue& value) {
    if (AXError err = beginMessage(element)) return err;
    Outbox out;
    AXError result = kAXErrorSuccess;
    {
        std::lock_guard lock(mutex);
        if (AXError err = validateLocked(element)) return err;
        // Null when the value is not a boolean. The attributes that need one test it before use
        // and answer kAXErrorIllegalArgument.
        const bool* flag = value.boolean();
        if (element->kind == Kind::Application) {
            auto& app = apps.at(element->pid);
            if (attribute == "AXEnhancedUserInterface") {
                if (!flag) return kAXErrorIllegalArgument;
                app.enhancedUserInterface = *flag;
            } else if (attribute == "AXFocusedWindow") {
                auto el = value.element();
                // The value must be a window element of this same application, and the window must
                // still exist. Without the process check, one application could be given another's
                // window as its focus.
                if (!el || (*el)->kind != Kind::Window || (*el)->pid != element->pid || !windows.count((*el)->window))
                    return kAXErrorIllegalArgument;
                focusLocked(element->pid, (*el)->window, out);
            } else if (attribute == "AXFrontmost") {
                if (!flag) return kAXErrorIllegalArgument;
                // Writing false succeeds and does nothing, since it does not say which application
                // should come forward instead.
                if (*flag) activateLocked(element->pid, out);
            } else if (attribute == "AXHidden") {
                if (!flag) return kAXErrorIllegalArgument;
                // Only a real change is announced: hiding an application that is already hidden
                // succeeds without a second notification.
                if (app.hidden != *flag) {
                    app.hidden = *flag;
                    workspaceNoteLocked(*flag ? "NSWorkspaceDidHideApplicationNotification"
                                              : "NSWorkspaceDidUnhideApplicationNotification",
                                        element->pid, out);
                }
            } else {
                return kAXErrorAttributeUnsupported;
            }
        } else if (element->kind == Kind::Window) {
            auto& w = windows.at(element->window);
            if (attribute == "AXPosition") {
                CGPoint p;
                if (!AXValueGetValue(value, AXValueType::CGPoint, &p)) return kAXErrorIllegalArgument;
                // A move keeps the present size, and the size write below keeps the present
                // origin. In full screen both are ignored but still report success, so a caller
                // has to read the frame back to learn what happened.
                if (!w.fullScreen) writeFrameLocked(w, CGRect(p, w.bounds.size), true, out);
            } else if (attribute == "AXSize") {
                CGSize s;
                if (!AXValueGetValue(value, AXValueType::CGSize, &s)) return kAXErrorIllegalArgument;
                // A window that refuses a size keeps its old one; the write itself still succeeds.
                if (!w.fullScreen) writeFrameLocked(w, CGRect(w.bounds.origin, s), false, out);
            } else if (attribute == "AXMinimized") {
                if (!flag) return kAXErrorIllegalArgument;
                minimizeLocked(w, *flag, out);
            } else if (attribute == "AXFullScreen") {
                if (!flag) return kAXErrorIllegalArgument;
                if (!(w.buttons & FullScreenButton)) return kAXErrorAttributeUnsupported;
                fullScreenLocked(w, *flag, out);
            } else if (attribute == "AXMain" || attribute == "AXFocused") {
                if (!flag) return kAXErrorIllegalArgument;
                // Writing false succeeds without effect. Writing true to AXMain only records the
                // main window, while AXFocused goes through focusLocked, which can add notices to
                // `out`.
                if (*flag) {
                    if (attribute == "AXMain") apps.at(element->pid).mainWindow = w.number;
                    else focusLocked(element->pid, w.number, out);
                }
            } else {
                return kAXErrorAttributeUnsupported;
            }
        } else {
            // The system-wide element, buttons, sheets and nodes have no attribute that can be
            // written.
            result = kAXErrorAttributeUnsupported;
        }
    }
    send(out);
    return result;
}

// Tells whether a write would take effect. Unlike setAttribute, it answers an unknown attribute,
// or an element with nothing to write, with success and false.
AXError Desk::Internals::isSettable(const AXUIElementRef& element, const std::string& attribute, bool* settable) {
    if (!settable) return kAXErrorIllegalArgument;
    *settable = false;
    if (AXError err = beginMessage(element)) return err;
    std::lock_guard lock(mutex);
    if (AXError err = validateLocked(element)) return err;
    if (element->kind == Kind::Application) {
        *settable = attribute == "AXEnhancedUserInterface" || attribute == "AXFocusedWindow" || attribute == "AXFrontmost" || attribute == "AXHidden";
    } else if (element->kind == Kind::Window) {
        auto& w = windows.at(element->window);
        // A full-screen window reports false for position and size even though setAttribute
        // accepts such writes and ignores them. A fixed-size window can still be moved, so only
        // its size is refused here.
        if (attribute == "AXPosition") *settable = !w.fullScreen;
        else if (attribute == "AXSize") *settable = !w.fullScreen && !w.fixedSize;
        else if (attribute == "AXFullScreen") *settable = (w.buttons & FullScreenButton) != 0;
        else *settable = attribute == "AXMinimized" || attribute == "AXMain" || attribute == "AXFocused";
    }
    return kAXErrorSuccess;
}

// A call that answers a list of names: the message, a valid element, then `fill` under the lock.
template <class Fill>
AXError nameList(Desk::Internals& in, const AXUIElementRef& element, std::vector<std::string>* names, Fill fill) {
    if (!names) return kAXErrorIllegalArgument;
    // Emptied before the message is sent, so a failed call does not leave names from an earlier
    // one.
    names->clear();
    if (AXError err = in.beginMessage(element)) return err;
    std::lock_guard lock(in.mutex);
    if (AXError err = in.validateLocked(element)) return err;
    // `fill` runs after validation and under the same lock, so it can use nodeLocked's result
    // without a null test.
    fill(*names);
    return kAXErrorSuccess;
}

AXError Desk::Internals::attributeNames(const AXUIElementRef& element, std::vector<std::string>* out) {
    return nameList(*this, element, out, [&](std::vector<std::string>& names) { attributeNamesLocked(element, names); });
}

// The list depends only on the element's kind, not on its state: a window without a full-screen
// button still lists AXFullScreen, though reading it fails. Names handled in copyAttribute have to
// be kept in step with these lists, or callers that ask first will not find them.
void Desk::Internals::attributeNamesLocked(const AXUIElementRef& element, std::vector<std::string>& list) {
    auto* names = &list;
    switch (element->kind) {
        case Kind::SystemWide: *names = {"AXRole", "AXFocusedApplication"}; break;
        case Kind::Application:
            *names = {"AXRole", "AXTitle", "AXWindows", "AXChildren", "AXFocusedWindow", "AXMainWindow",
                      "AXFrontmost", "AXHidden", "AXEnhancedUserInterface"};
            break;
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
}

// Performs an action under the lock and sends the resulting notices after releasing it. For nodes
// the order of the branches matters: notification actions get the first chance, then AXPress is
// counted, and only then is the node's own action list consulted.
AXError Desk::Internals::perform(const AXUIElementRef& element, const std::string& action) {
    if (AXError err = beginMessage(element)) return err;
    Outbox out;
    {
        std::lock_guard lock(mutex);
        if (AXError err = validateLocked(element)) return err;
        if (element->kind == Kind::Window && action == "AXRaise") {
            auto& w = windows.at(element->window);
            // Raising changes the window order and the main window, but it calls neither
            // activateLocked nor focusLocked.
            toFrontLocked(w.number);
            apps.at(element->pid).mainWindow = w.number;
        } else if (element->kind == Kind::Button && action == "AXPress") {
            auto& w = windows.at(element->window);
            switch (element->button) {
                // Nothing uses `w` after this call, because the window it refers to may be gone.
                case CloseButton: destroyLocked(w.number, out); break;
                case MinimizeButton: minimizeLocked(w, true, out); break;
                // The button toggles: it enters full screen from a normal window and leaves it
                // from a full-screen one.
                case FullScreenButton: fullScreenLocked(w, !w.fullScreen, out); break;
                case ZoomButton: {
                    // Zoom fits the window to the visible area of the display that holds its
                    // centre. The centre is taken once, before the frame changes, so the loop
                    // tests the old place throughout. If no display contains it, the window stays
                    // as it is and the action still succeeds.
                    CGPoint centre{w.bounds.midX(), w.bounds.midY()};
                    for (auto& d : displays)
                        if (d.frame.contains(centre)) setFrameLocked(w, clampFrameLocked(w, visibleLocked(d)), out);
                    break;
                }
            }
        } else if (element->kind == Kind::Node && performNotificationActionLocked(*nodeLocked(element), action, out)) {
            // the notification is gone
        } else if (element->kind == Kind::Node && action == "AXPress") {
            // nodeLocked is a const method and so returns a const pointer, but the node belongs to
            // this object's own windows, which may be changed here. A press is counted whether or
            // not the node lists AXPress.
            ++const_cast<DeskNode*>(nodeLocked(element))->presses;
        } else if (element->kind == Kind::Node) {
            // An action that the node lists is acknowledged without any change to the node.
            const auto& actions = nodeLocked(element)->actions;
            if (std::find(actions.begin(), actions.end(), action) == actions.end()) return kAXErrorActionUnsupported;
        } else {
            return kAXErrorActionUnsupported;
        }
    }
    send(out);
    return kAXErrorSuccess;
}

// Answers the actions by kind. Applications, sheets and the system-wide element get an empty list
// and success.
AXError Desk::Internals::actionNames(const AXUIElementRef& element, std::vector<std::string>* out) {
    return nameList(*this, element, out, [&](std::vector<std::string>& names) {
        switch (element->kind) {
            case Kind::Window: names = {"AXRaise"}; break;
            case Kind::Button: names = {"AXPress"}; break;
            case Kind::Node: {
                const DeskNode* n = nodeLocked(element);
                // A node without a list reports AXPress, which perform accepts for it. A node with
                // a list reports exactly that list.
                names = n->actions.empty() ? std::vector<std::string>{"AXPress"} : n->actions;
                break;
            }
            default: break;
        }
    });
}

// Finds the window under a point. The search stops at windows: it does not go down to buttons,
// sheets or nodes.
AXError Desk::Internals::elementAt(const AXUIElementRef& element, CGPoint point, AXUIElementRef* hit) {
    if (!hit) return kAXErrorIllegalArgument;
    *hit = nullptr;
    if (AXError err = beginMessage(element)) return err;
    std::lock_guard lock(mutex);
    if (AXError err = validateLocked(element)) return err;
    if (element->kind != Kind::SystemWide && element->kind != Kind::Application) return kAXErrorIllegalArgument;
    // An application element limits the search to its own windows; the system-wide element leaves
    // the limit empty and searches them all.
    std::optional<pid_t> only;
    if (element->kind == Kind::Application) only = element->pid;
    auto n = topWindowAtLocked(point, only);
    // If the topmost match is marked `own`, the answer is no value. The window beneath it is not
    // reported, since it is covered at that point.
    if (!n || windows.at(*n).own) return kAXErrorNoValue;
    *hit = makeElement(Kind::Window, windows.at(*n).pid, *n);
    return kAXErrorSuccess;
}

// Sends no message to the application, so it neither waits for its latency nor fails when it
// hangs. That is why it makes the null and permission checks of beginMessage itself.
AXError Desk::Internals::windowNumber(const AXUIElementRef& element, uint32_t* number) {
    if (!element || !number) return kAXErrorIllegalArgument;
    if (!desk.trusted_) return kAXErrorAPIDisabled;
    if (element->kind != Kind::Window) return kAXErrorIllegalArgument;
    std::lock_guard lock(mutex);
    if (AXError err = validateLocked(element)) return err;
    *number = element->window;
    return kAXErrorSuccess;
}

}  // namespace vorn
