// The desk's answers to Accessibility messages: attributes, writes (clamped as the application
// would clamp them), actions, hit tests, messaging time-outs and the real error codes.
#include <chrono>
#include <limits>
#include <thread>

#include "Platform/desk/DeskInternals.h"

namespace vorn {

namespace {

using Kind = AXUIElement::Kind;

AXUIElementRef makeElement(Kind kind, pid_t pid, uint32_t window = 0) {
    return std::make_shared<AXUIElement>(kind, pid, window);
}

const char* buttonSubrole(unsigned button) {
    switch (button) {
        case CloseButton: return "AXCloseButton";
        case MinimizeButton: return "AXMinimizeButton";
        case ZoomButton: return "AXZoomButton";
        case FullScreenButton: return "AXFullScreenButton";
    }
    return "";
}

unsigned buttonForAttribute(const std::string& a) {
    if (a == "AXCloseButton") return CloseButton;
    if (a == "AXMinimizeButton") return MinimizeButton;
    if (a == "AXZoomButton") return ZoomButton;
    if (a == "AXFullScreenButton") return FullScreenButton;
    return 0;
}

AXUIElementRef buttonElement(pid_t pid, uint32_t window, unsigned button) {
    auto e = makeElement(Kind::Button, pid, window);
    e->button = button;
    return e;
}

}  // namespace

void Desk::Internals::waitOnClock(double seconds) {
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
    ++waitingMessages;
    while (clock.now() < deadline) std::this_thread::sleep_for(std::chrono::microseconds(200));
    --waitingMessages;
}

AXError Desk::Internals::beginMessage(const AXUIElementRef& element) {
    if (!element) return kAXErrorIllegalArgument;
    if (!desk.trusted_) return kAXErrorAPIDisabled;
    if (element->kind == Kind::SystemWide) return kAXErrorSuccess;
    double latency;
    {
        std::lock_guard lock(mutex);
        auto app = appLocked(element->pid);
        if (!app) return kAXErrorCannotComplete;
        latency = app->hung ? std::numeric_limits<double>::infinity() : app->latency;
    }
    double timeout = element->timeout.load();
    if (timeout <= 0) timeout = desk.defaultTimeout_.load();
    if (latency > timeout) {
        waitOnClock(timeout);
        return kAXErrorCannotComplete;
    }
    waitOnClock(latency);
    return kAXErrorSuccess;
}

const DeskNode* Desk::Internals::nodeLocked(const AXUIElementRef& element) const {
    auto it = windows.find(element->window);
    if (it == windows.end() || element->path.empty()) return nullptr;
    const std::vector<DeskNode>* level = &it->second.children;
    const DeskNode* node = nullptr;
    for (int i : element->path) {
        if (i < 0 || size_t(i) >= level->size()) return nullptr;
        node = &(*level)[i];
        level = &node->children;
    }
    return node;
}

AXError Desk::Internals::validateLocked(const AXUIElementRef& e) const {
    if (e->kind == Kind::SystemWide) return kAXErrorSuccess;
    auto app = apps.find(e->pid);
    if (app == apps.end() || app->second.terminated) return kAXErrorInvalidUIElement;
    if (e->kind == Kind::Application) return kAXErrorSuccess;
    auto it = windows.find(e->window);
    if (it == windows.end() || it->second.pid != e->pid || it->second.own) return kAXErrorInvalidUIElement;
    auto& w = it->second;
    switch (e->kind) {
        case Kind::Button: return (w.buttons & e->button) ? kAXErrorSuccess : kAXErrorInvalidUIElement;
        case Kind::Sheet: return e->sheet >= 0 && e->sheet < w.sheets ? kAXErrorSuccess : kAXErrorInvalidUIElement;
        case Kind::Node: return nodeLocked(e) ? kAXErrorSuccess : kAXErrorInvalidUIElement;
        default: return kAXErrorSuccess;
    }
}

AXError Desk::Internals::copyAttribute(const AXUIElementRef& e, const std::string& a, CFValue* value) {
    if (!value) return kAXErrorIllegalArgument;
    *value = CFValue();
    if (AXError err = beginMessage(e)) return err;
    std::lock_guard lock(mutex);
    if (AXError err = validateLocked(e)) return err;
    auto windowList = [&](pid_t pid) {
        CFArray list;
        for (uint32_t n : appWindowsLocked(pid)) list.emplace_back(makeElement(Kind::Window, pid, n));
        return list;
    };
    switch (e->kind) {
        case Kind::SystemWide: {
            if (a == "AXRole") { *value = CFValue("AXSystemWide"); return kAXErrorSuccess; }
            if (a == "AXFocusedApplication") {
                if (!frontmost) return kAXErrorNoValue;
                *value = CFValue(makeElement(Kind::Application, *frontmost));
                return kAXErrorSuccess;
            }
            return kAXErrorAttributeUnsupported;
        }
        case Kind::Application: {
            auto& app = apps.at(e->pid);
            if (a == "AXRole") *value = CFValue("AXApplication");
            else if (a == "AXTitle") *value = CFValue(app.name);
            else if (a == "AXWindows" || a == "AXChildren") *value = CFValue(windowList(e->pid));
            else if (a == "AXFocusedWindow" || a == "AXMainWindow") {
                auto n = a == "AXFocusedWindow" ? app.focusedWindow : app.mainWindow;
                if (!n || !windows.count(*n)) return kAXErrorNoValue;
                *value = CFValue(makeElement(Kind::Window, e->pid, *n));
            } else if (a == "AXFrontmost") *value = CFValue(frontmost == e->pid);
            else if (a == "AXHidden") *value = CFValue(app.hidden);
            else if (a == "AXEnhancedUserInterface") *value = CFValue(app.enhancedUserInterface);
            else return kAXErrorAttributeUnsupported;
            return kAXErrorSuccess;
        }
        case Kind::Window: {
            auto& w = windows.at(e->window);
            auto& app = apps.at(e->pid);
            if (a == "AXRole") *value = CFValue(w.role);
            else if (a == "AXSubrole") {
                if (w.subrole.empty()) return kAXErrorNoValue;
                *value = CFValue(w.subrole);
            } else if (a == "AXTitle") *value = CFValue(w.title);
            else if (a == "AXPosition") *value = AXValueCreate(w.bounds.origin);
            else if (a == "AXSize") *value = AXValueCreate(w.bounds.size);
            else if (a == "AXMinimized") *value = CFValue(w.minimized);
            else if (a == "AXFullScreen") {
                if (!(w.buttons & FullScreenButton)) return kAXErrorAttributeUnsupported;
                *value = CFValue(w.fullScreen);
            } else if (a == "AXMain") *value = CFValue(app.mainWindow == w.number);
            else if (a == "AXFocused") *value = CFValue(app.focusedWindow == w.number && frontmost == w.pid);
            else if (a == "AXModal") *value = CFValue(w.modal);
            else if (a == "AXSheets" || a == "AXChildren") {
                CFArray list;
                if (a == "AXChildren")
                    for (unsigned b : {CloseButton, MinimizeButton, ZoomButton, FullScreenButton})
                        if (w.buttons & b) list.emplace_back(buttonElement(e->pid, w.number, b));
                for (int i = 0; i < w.sheets; ++i) {
                    auto s = makeElement(Kind::Sheet, e->pid, w.number);
                    s->sheet = i;
                    list.emplace_back(s);
                }
                if (a == "AXChildren")
                    for (size_t i = 0; i < w.children.size(); ++i) {
                        auto n = makeElement(Kind::Node, e->pid, w.number);
                        n->path = {int(i)};
                        list.emplace_back(n);
                    }
                *value = CFValue(std::move(list));
            } else if (unsigned b = buttonForAttribute(a)) {
                if (!(w.buttons & b)) return kAXErrorNoValue;
                *value = CFValue(buttonElement(e->pid, w.number, b));
            } else if (a == "AXParent") *value = CFValue(makeElement(Kind::Application, e->pid));
            else return kAXErrorAttributeUnsupported;
            return kAXErrorSuccess;
        }
        case Kind::Button: {
            if (a == "AXRole") *value = CFValue("AXButton");
            else if (a == "AXSubrole") *value = CFValue(buttonSubrole(e->button));
            else if (a == "AXEnabled") *value = CFValue(true);
            else if (a == "AXParent") *value = CFValue(makeElement(Kind::Window, e->pid, e->window));
            else return kAXErrorAttributeUnsupported;
            return kAXErrorSuccess;
        }
        case Kind::Sheet: {
            if (a == "AXRole") *value = CFValue("AXSheet");
            else if (a == "AXParent") *value = CFValue(makeElement(Kind::Window, e->pid, e->window));
            else return kAXErrorAttributeUnsupported;
            return kAXErrorSuccess;
        }
        case Kind::Node: {
            auto n = nodeLocked(e);
            auto text = [&](const std::string& s) {
                if (s.empty()) return kAXErrorNoValue;
                *value = CFValue(s);
                return kAXErrorSuccess;
            };
            if (a == "AXRole") return text(n->role);
            if (a == "AXSubrole") return text(n->subrole);
            if (a == "AXTitle") return text(n->title);
            if (a == "AXDescription") return text(n->description);
            if (a == "AXChildren") {
                CFArray list;
                for (size_t i = 0; i < n->children.size(); ++i) {
                    auto c = makeElement(Kind::Node, e->pid, e->window);
                    c->path = e->path;
                    c->path.push_back(int(i));
                    list.emplace_back(c);
                }
                *value = CFValue(std::move(list));
                return kAXErrorSuccess;
            }
            return kAXErrorAttributeUnsupported;
        }
    }
    return kAXErrorAttributeUnsupported;
}

AXError Desk::Internals::setAttribute(const AXUIElementRef& e, const std::string& a, const CFValue& value) {
    if (AXError err = beginMessage(e)) return err;
    Outbox out;
    AXError result = kAXErrorSuccess;
    {
        std::lock_guard lock(mutex);
        if (AXError err = validateLocked(e)) return err;
        const bool* flag = value.boolean();
        if (e->kind == Kind::Application) {
            auto& app = apps.at(e->pid);
            if (a == "AXEnhancedUserInterface") {
                if (!flag) return kAXErrorIllegalArgument;
                app.enhancedUserInterface = *flag;
            } else if (a == "AXFocusedWindow") {
                auto el = value.element();
                if (!el || (*el)->kind != Kind::Window || (*el)->pid != e->pid || !windows.count((*el)->window))
                    return kAXErrorIllegalArgument;
                focusLocked(e->pid, (*el)->window, out);
            } else if (a == "AXFrontmost") {
                if (!flag) return kAXErrorIllegalArgument;
                if (*flag) activateLocked(e->pid, out);
            } else if (a == "AXHidden") {
                if (!flag) return kAXErrorIllegalArgument;
                if (app.hidden != *flag) {
                    app.hidden = *flag;
                    workspaceNoteLocked(*flag ? "NSWorkspaceDidHideApplicationNotification"
                                              : "NSWorkspaceDidUnhideApplicationNotification",
                                        e->pid, out);
                }
            } else {
                return kAXErrorAttributeUnsupported;
            }
        } else if (e->kind == Kind::Window) {
            auto& w = windows.at(e->window);
            if (a == "AXPosition") {
                CGPoint p;
                if (!AXValueGetValue(value, AXValueType::CGPoint, &p)) return kAXErrorIllegalArgument;
                if (!w.fullScreen) writeFrameLocked(w, CGRect(p, w.bounds.size), true, out);
            } else if (a == "AXSize") {
                CGSize s;
                if (!AXValueGetValue(value, AXValueType::CGSize, &s)) return kAXErrorIllegalArgument;
                // A window that refuses a size keeps its old one; the write itself still succeeds.
                if (!w.fullScreen) writeFrameLocked(w, CGRect(w.bounds.origin, s), false, out);
            } else if (a == "AXMinimized") {
                if (!flag) return kAXErrorIllegalArgument;
                minimizeLocked(w, *flag, out);
            } else if (a == "AXFullScreen") {
                if (!flag) return kAXErrorIllegalArgument;
                if (!(w.buttons & FullScreenButton)) return kAXErrorAttributeUnsupported;
                fullScreenLocked(w, *flag, out);
            } else if (a == "AXMain" || a == "AXFocused") {
                if (!flag) return kAXErrorIllegalArgument;
                if (*flag) {
                    if (a == "AXMain") apps.at(e->pid).mainWindow = w.number;
                    else focusLocked(e->pid, w.number, out);
                }
            } else {
                return kAXErrorAttributeUnsupported;
            }
        } else {
            result = kAXErrorAttributeUnsupported;
        }
    }
    send(out);
    return result;
}

AXError Desk::Internals::isSettable(const AXUIElementRef& e, const std::string& a, bool* settable) {
    if (!settable) return kAXErrorIllegalArgument;
    *settable = false;
    if (AXError err = beginMessage(e)) return err;
    std::lock_guard lock(mutex);
    if (AXError err = validateLocked(e)) return err;
    if (e->kind == Kind::Application) {
        *settable = a == "AXEnhancedUserInterface" || a == "AXFocusedWindow" || a == "AXFrontmost" || a == "AXHidden";
    } else if (e->kind == Kind::Window) {
        auto& w = windows.at(e->window);
        if (a == "AXPosition") *settable = !w.fullScreen;
        else if (a == "AXSize") *settable = !w.fullScreen && !w.fixedSize;
        else if (a == "AXFullScreen") *settable = (w.buttons & FullScreenButton) != 0;
        else *settable = a == "AXMinimized" || a == "AXMain" || a == "AXFocused";
    }
    return kAXErrorSuccess;
}

AXError Desk::Internals::attributeNames(const AXUIElementRef& e, std::vector<std::string>* names) {
    if (!names) return kAXErrorIllegalArgument;
    names->clear();
    if (AXError err = beginMessage(e)) return err;
    std::lock_guard lock(mutex);
    if (AXError err = validateLocked(e)) return err;
    switch (e->kind) {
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
        case Kind::Node: *names = {"AXRole", "AXSubrole", "AXTitle", "AXDescription", "AXChildren"}; break;
    }
    return kAXErrorSuccess;
}

AXError Desk::Internals::perform(const AXUIElementRef& e, const std::string& action) {
    if (AXError err = beginMessage(e)) return err;
    Outbox out;
    {
        std::lock_guard lock(mutex);
        if (AXError err = validateLocked(e)) return err;
        if (e->kind == Kind::Window && action == "AXRaise") {
            auto& w = windows.at(e->window);
            toFrontLocked(w.number);
            apps.at(e->pid).mainWindow = w.number;
        } else if (e->kind == Kind::Button && action == "AXPress") {
            auto& w = windows.at(e->window);
            switch (e->button) {
                case CloseButton: destroyLocked(w.number, out); break;
                case MinimizeButton: minimizeLocked(w, true, out); break;
                case FullScreenButton: fullScreenLocked(w, !w.fullScreen, out); break;
                case ZoomButton: {
                    CGPoint centre{w.bounds.midX(), w.bounds.midY()};
                    for (auto& d : displays)
                        if (d.frame.contains(centre)) setFrameLocked(w, clampFrameLocked(w, visibleLocked(d)), out);
                    break;
                }
            }
        } else if (e->kind == Kind::Node && action == "AXPress") {
            ++const_cast<DeskNode*>(nodeLocked(e))->presses;
        } else {
            return kAXErrorActionUnsupported;
        }
    }
    send(out);
    return kAXErrorSuccess;
}

AXError Desk::Internals::elementAt(const AXUIElementRef& e, CGPoint p, AXUIElementRef* hit) {
    if (!hit) return kAXErrorIllegalArgument;
    *hit = nullptr;
    if (AXError err = beginMessage(e)) return err;
    std::lock_guard lock(mutex);
    if (AXError err = validateLocked(e)) return err;
    if (e->kind != Kind::SystemWide && e->kind != Kind::Application) return kAXErrorIllegalArgument;
    std::optional<pid_t> only;
    if (e->kind == Kind::Application) only = e->pid;
    auto n = topWindowAtLocked(p, only);
    if (!n || windows.at(*n).own) return kAXErrorNoValue;
    *hit = makeElement(Kind::Window, windows.at(*n).pid, *n);
    return kAXErrorSuccess;
}

AXError Desk::Internals::windowNumber(const AXUIElementRef& e, uint32_t* number) {
    if (!e || !number) return kAXErrorIllegalArgument;
    if (!desk.trusted_) return kAXErrorAPIDisabled;
    if (e->kind != Kind::Window) return kAXErrorIllegalArgument;
    std::lock_guard lock(mutex);
    if (AXError err = validateLocked(e)) return err;
    *number = e->window;
    return kAXErrorSuccess;
}

}  // namespace vorn
