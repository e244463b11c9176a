// Accessibility over X: applications are pids, windows are managed clients, and their attributes
// come from the manager's own table (never a round trip). A size write is fitted to the client's
// size hints, so reading it back answers what the window took. A client that stopped answering pings
// is hung: every message to its application fails as a time-out would.
#include <algorithm>

#include "Platform/desk/AXElements.h"
#include "Platform/x11/X11Desk.h"

namespace vorn {

namespace {

using Kind = AXUIElement::Kind;

using AXElements::buttonForAttribute;
using AXElements::buttonSubrole;

// Window stays 0 for an application, which is known by its pid alone; window and sheet elements
// carry the X window id beside the pid, and validateLocked checks the pair.
AXUIElementRef makeElement(Kind kind, pid_t pid, uint32_t window = 0) { return AXElements::make(kind, pid, window); }
AXUIElementRef buttonElement(pid_t pid, uint32_t window, unsigned button) { return AXElements::button(pid, window, button); }

}  // namespace

// The first gate of a message: whether the application would answer at all. It takes mutex_
// itself, and std::mutex is not recursive, so callers run it before they lock. The lock is let go
// on return, so the table may change before the caller takes it again; that is why validateLocked
// looks the application up once more.
AXError X11Desk::beginMessage(const AXUIElementRef& element) const {
    if (!element) return kAXErrorIllegalArgument;
    // The system-wide element belongs to no application, so a hung client never holds it up.
    if (element->kind == Kind::SystemWide) return kAXErrorSuccess;
    std::lock_guard lock(mutex_);
    if (!apps_.count(element->pid)) return kAXErrorCannotComplete;
    // One hung window fails its whole application: with three windows of a pid and one of them
    // hung, messages to the other two and to the application element get kAXErrorCannotComplete as
    // well.
    for (auto& [w, c] : clients_)
        if (c.pid == element->pid && c.hung) return kAXErrorCannotComplete;
    return kAXErrorSuccess;
}

// The second gate: whether what the element names still exists. It needs mutex_ held and a
// non-null element, which it does not check. Once it succeeds, and while the same lock is held,
// apps_.at and, for window, button and sheet elements, clients_.at cannot throw.
AXError X11Desk::validateLocked(const AXUIElementRef& element) const {
    if (element->kind == Kind::SystemWide) return kAXErrorSuccess;
    if (!apps_.count(element->pid)) return kAXErrorInvalidUIElement;
    if (element->kind == Kind::Application) return kAXErrorSuccess;
    auto it = clients_.find(element->window);
    // The X server may give the id of a destroyed window to a new one, so an id that is found
    // counts only when the client also has the element's pid.
    if (it == clients_.end() || it->second.pid != element->pid) return kAXErrorInvalidUIElement;
    switch (element->kind) {
        // The buttons are bits of a mask; a value that shares no bit with AllButtons names no
        // button.
        case Kind::Button: return element->button & AllButtons ? kAXErrorSuccess : kAXErrorInvalidUIElement;
        case Kind::Sheet: {
            // A modal transient of the window is one of its sheets.
            int n = 0;
            // A sheet is known by its index among the modal transients, not by a window id of its
            // own. With two of them, 0 and 1 are valid and 2 is not; when one closes, only 0
            // remains and stands for the one left.
            for (auto& [w, c] : clients_)
                if (c.transientFor == element->window && c.state.modal) ++n;
            return element->sheet >= 0 && element->sheet < n ? kAXErrorSuccess : kAXErrorInvalidUIElement;
        }
        case Kind::Node: return kAXErrorInvalidUIElement;  // no tree inside another program's window
        default: return kAXErrorSuccess;
    }
}

AXError X11Desk::validateElement(const AXUIElementRef& element) {
    // beginMessage also refuses a null element, so it must come before validateLocked, which
    // dereferences it.
    if (AXError err = beginMessage(element)) return err;
    std::lock_guard lock(mutex_);
    return validateLocked(element);
}

AXError X11Desk::copyAttribute(const AXUIElementRef& element, const std::string& attribute, CFValue* value) {
    if (!value) return kAXErrorIllegalArgument;
    *value = CFValue();
    // The value was emptied before this check, so a caller that gets an error from here on does
    // not read a stale answer.
    if (AXError err = beginMessage(element)) return err;
    std::lock_guard lock(mutex_);
    if (AXError err = validateLocked(element)) return err;
    // Runs under the lock already held, as appWindowsLocked requires; it must not be called once
    // the lock is gone.
    auto windowList = [&](pid_t pid) {
        CFArray list;
        for (uint32_t n : appWindowsLocked(pid)) list.emplace_back(makeElement(Kind::Window, pid, n));
        return list;
    };
    switch (element->kind) {
        case Kind::SystemWide:
            if (attribute == "AXRole") *value = CFValue("AXSystemWide");
            else if (attribute == "AXFocusedApplication") {
                // The attribute is known but nothing is in front, hence "no value" rather than
                // "unsupported". The pid answered otherwise can be this process's own, when one of
                // its windows has the keys.
                if (!frontmost_) return kAXErrorNoValue;
                *value = CFValue(makeElement(Kind::Application, *frontmost_));
            } else return kAXErrorAttributeUnsupported;
            return kAXErrorSuccess;
        case Kind::Application: {
            const App& app = apps_.at(element->pid);
            if (attribute == "AXRole") *value = CFValue("AXApplication");
            else if (attribute == "AXTitle") *value = CFValue(app.name);
            else if (attribute == "AXWindows" || attribute == "AXChildren") *value = CFValue(windowList(element->pid));
            else if (attribute == "AXFocusedWindow" || attribute == "AXMainWindow") {
                // Both are kept per application and say nothing about which application is in
                // front. An application in the background still answers its AXFocusedWindow, while
                // AXFocused of that same window is false, since that also asks for frontmost_ to
                // be its pid.
                auto n = attribute == "AXFocusedWindow" ? app.focusedWindow : app.mainWindow;
                // The remembered id may belong to a window that is no longer managed, so it is
                // looked up before an element is made of it.
                if (!n || !clients_.count(*n)) return kAXErrorNoValue;
                *value = CFValue(makeElement(Kind::Window, element->pid, *n));
            } else if (attribute == "AXFrontmost") *value = CFValue(frontmost_ == element->pid);
            else if (attribute == "AXHidden") *value = CFValue(app.hidden);
            else return kAXErrorAttributeUnsupported;
            return kAXErrorSuccess;
        }
        case Kind::Window: {
            const Client& c = clients_.at(element->window);
            const App& app = apps_.at(element->pid);
            if (attribute == "AXRole") *value = CFValue("AXWindow");
            else if (attribute == "AXSubrole") *value = CFValue(c.kind.subrole);
            else if (attribute == "AXTitle") *value = CFValue(c.title);
            else if (attribute == "AXPosition") *value = AXValueCreate(pixels_.points(c.frame.origin));
            else if (attribute == "AXSize") *value = AXValueCreate(pixels_.points(c.frame.size));
            else if (attribute == "AXMinimized") *value = CFValue(c.minimized);
            else if (attribute == "AXFullScreen") *value = CFValue(c.state.fullScreen);
            else if (attribute == "AXMain") *value = CFValue(app.mainWindow == c.window);
            else if (attribute == "AXFocused") *value = CFValue(app.focusedWindow == c.window && frontmost_ == c.pid);
            else if (attribute == "AXModal") *value = CFValue(c.state.modal);
            else if (attribute == "AXSheets" || attribute == "AXChildren") {
                CFArray list;
                // AXChildren is the four title-bar buttons followed by the sheets; AXSheets is the
                // sheets alone.
                if (attribute == "AXChildren")
                    for (unsigned b : {CloseButton, MinimizeButton, ZoomButton, FullScreenButton})
                        list.emplace_back(buttonElement(element->pid, c.window, b));
                // Numbers the sheets from 0 with the same test validateLocked counts by. The two
                // must stay alike, or an index handed out here could be refused when the element
                // is used.
                int n = 0;
                for (auto& [w, other] : clients_)
                    if (other.transientFor == c.window && other.state.modal) {
                        // The sheet element carries the parent's pid and window, not those of the
                        // modal client, so its AXParent is answered from its own fields.
                        auto s = makeElement(Kind::Sheet, element->pid, c.window);
                        s->sheet = n++;
                        list.emplace_back(s);
                    }
                *value = CFValue(std::move(list));
            } else if (unsigned b = buttonForAttribute(attribute)) {
                *value = CFValue(buttonElement(element->pid, c.window, b));
            } else if (attribute == "AXParent") *value = CFValue(makeElement(Kind::Application, element->pid));
            else return kAXErrorAttributeUnsupported;
            return kAXErrorSuccess;
        }
        case Kind::Button:
            if (attribute == "AXRole") *value = CFValue("AXButton");
            else if (attribute == "AXSubrole") *value = CFValue(buttonSubrole(element->button));
            else if (attribute == "AXEnabled") *value = CFValue(true);
            else if (attribute == "AXParent") *value = CFValue(makeElement(Kind::Window, element->pid, element->window));
            else return kAXErrorAttributeUnsupported;
            return kAXErrorSuccess;
        case Kind::Sheet:
            if (attribute == "AXRole") *value = CFValue("AXSheet");
            else if (attribute == "AXParent") *value = CFValue(makeElement(Kind::Window, element->pid, element->window));
            else return kAXErrorAttributeUnsupported;
            return kAXErrorSuccess;
        // validateLocked has already refused nodes; the case is here to complete the switch.
        case Kind::Node: break;
    }
    return kAXErrorAttributeUnsupported;
}

// Changes are made under the lock and their events gathered in `out`, which is sent after the lock
// is released. The early returns for a bad value or attribute come before any change, so they
// leave nothing to send.
AXError X11Desk::setAttribute(const AXUIElementRef& element, const std::string& attribute, const CFValue& value) {
    if (AXError err = beginMessage(element)) return err;
    Outbox out;
    AXError result = kAXErrorSuccess;
    {
        std::lock_guard lock(mutex_);
        if (AXError err = validateLocked(element)) return err;
        // Null when the value is not a boolean; the attributes that need one refuse it as an
        // illegal argument.
        const bool* flag = value.boolean();
        if (element->kind == Kind::Application) {
            if (attribute == "AXFocusedWindow") {
                // Only a window of this same application is accepted, and only while it is
                // managed: focusLocked gets an id known to be in the table.
                auto el = value.element();
                if (!el || (*el)->kind != Kind::Window || (*el)->pid != element->pid || !clients_.count((*el)->window))
                    return kAXErrorIllegalArgument;
                focusLocked((*el)->window, out);
            } else if (attribute == "AXFrontmost") {
                if (!flag) return kAXErrorIllegalArgument;
                // Writing false succeeds and changes nothing; an application leaves the front only
                // when something else takes it.
                if (*flag) {
                    auto& app = apps_.at(element->pid);
                    auto windows = appWindowsLocked(element->pid);
                    // The window focused last in the application is preferred, then the first of
                    // its windows. 0 is no X window, so an application without windows answers
                    // success and the focus stays where it is.
                    auto target = app.focusedWindow ? *app.focusedWindow : windows.empty() ? 0 : windows.front();
                    if (target) focusLocked(target, out);
                }
            } else {
                return kAXErrorAttributeUnsupported;
            }
        } else if (element->kind == Kind::Window) {
            Client& c = clients_.at(element->window);
            if (attribute == "AXPosition") {
                CGPoint p;
                if (!AXValueGetValue(value, AXValueType::CGPoint, &p)) return kAXErrorIllegalArgument;
                c.placed = true;
                // Accessibility speaks in points and the table in pixels: at a scale of 2, a write
                // of (100, 40) moves the frame to pixel (200, 80). The size is passed on
                // unchanged. For a full-screen client the frame is left alone, though the write
                // still answers success.
                if (!c.state.fullScreen) configureLocked(c, CGRect(pixels_.pixels(p), c.frame.size), out);
            } else if (attribute == "AXSize") {
                CGSize s;
                if (!AXValueGetValue(value, AXValueType::CGSize, &s)) return kAXErrorIllegalArgument;
                c.placed = true;
                // The client's size hints decide what it takes; the write itself succeeds.
                if (!c.state.fullScreen) configureLocked(c, CGRect(c.frame.origin, c.hints.fit(pixels_.pixels(s))), out);
            } else if (attribute == "AXMinimized") {
                if (!flag) return kAXErrorIllegalArgument;
                minimizeLocked(c, *flag, out);
            } else if (attribute == "AXFullScreen") {
                if (!flag) return kAXErrorIllegalArgument;
                fullScreenLocked(c, *flag, out);
            } else if (attribute == "AXMain" || attribute == "AXFocused") {
                if (!flag) return kAXErrorIllegalArgument;
                if (*flag) {
                    // Main is only recorded for the application; neither the stacking nor the
                    // keyboard focus moves. AXFocused goes through focusLocked instead.
                    if (attribute == "AXMain") apps_.at(element->pid).mainWindow = c.window;
                    else focusLocked(c.window, out);
                }
            } else {
                return kAXErrorAttributeUnsupported;
            }
        } else {
            // System-wide, button and sheet elements take no writes.
            result = kAXErrorAttributeUnsupported;
        }
    }
    send(out);
    return result;
}

// An attribute that is unknown or read-only answers success with false, so callers must read
// `settable` and not just the error.
AXError X11Desk::isSettable(const AXUIElementRef& element, const std::string& attribute, bool* settable) {
    if (!settable) return kAXErrorIllegalArgument;
    *settable = false;
    if (AXError err = beginMessage(element)) return err;
    std::lock_guard lock(mutex_);
    if (AXError err = validateLocked(element)) return err;
    if (element->kind == Kind::Application) {
        *settable = attribute == "AXFocusedWindow" || attribute == "AXFrontmost";
    } else if (element->kind == Kind::Window) {
        const Client& c = clients_.at(element->window);
        // A full-screen client's place and size are not offered for writing, and a client whose
        // hints fix its size can be moved but not resized.
        if (attribute == "AXPosition") *settable = !c.state.fullScreen;
        else if (attribute == "AXSize") *settable = !c.state.fullScreen && !c.hints.fixed();
        else *settable = attribute == "AXMinimized" || attribute == "AXMain" || attribute == "AXFocused" ||
                         attribute == "AXFullScreen";
    }
    return kAXErrorSuccess;
}

// The lists repeat by hand what copyAttribute answers for each kind, so an attribute added there
// has to be added here too. After validateElement the lock is free again, which is fine because
// only the element's kind is read.
AXError X11Desk::attributeNames(const AXUIElementRef& element, std::vector<std::string>* names) {
    if (!names) return kAXErrorIllegalArgument;
    names->clear();
    if (AXError err = validateElement(element)) return err;
    switch (element->kind) {
        case Kind::SystemWide: *names = {"AXRole", "AXFocusedApplication"}; break;
        case Kind::Application:
            *names = {"AXRole", "AXTitle", "AXWindows", "AXChildren", "AXFocusedWindow", "AXMainWindow", "AXFrontmost", "AXHidden"};
            break;
        case Kind::Window:
            *names = {"AXRole", "AXSubrole", "AXTitle", "AXPosition", "AXSize", "AXMinimized", "AXFullScreen",
                      "AXMain", "AXFocused", "AXModal", "AXSheets", "AXChildren", "AXCloseButton",
                      "AXMinimizeButton", "AXZoomButton", "AXFullScreenButton", "AXParent"};
            break;
        case Kind::Button: *names = {"AXRole", "AXSubrole", "AXEnabled", "AXParent"}; break;
        case Kind::Sheet: *names = {"AXRole", "AXParent"}; break;
        case Kind::Node: break;
    }
    return kAXErrorSuccess;
}

AXError X11Desk::perform(const AXUIElementRef& element, const std::string& action) {
    if (AXError err = beginMessage(element)) return err;
    Outbox out;
    {
        std::lock_guard lock(mutex_);
        if (AXError err = validateLocked(element)) return err;
        if (element->kind == Kind::Window && action == "AXRaise") {
            Client& c = clients_.at(element->window);
            // order_ runs front to back, so raising moves the window to the beginning: A, B, C
            // becomes C, A, B when C is raised. The old entry goes first, or the window would be
            // listed twice. restackLocked comes after, to work from the new order. The keyboard
            // focus is not touched.
            order_.erase(std::remove(order_.begin(), order_.end(), c.window), order_.end());
            order_.insert(order_.begin(), c.window);
            restackLocked();
            apps_.at(element->pid).mainWindow = c.window;
        } else if (element->kind == Kind::Button && action == "AXPress") {
            Client& c = clients_.at(element->window);
            switch (element->button) {
                case CloseButton: closeLocked(c); break;
                case MinimizeButton: minimizeLocked(c, true, out); break;
                // The button toggles, unlike the AXFullScreen attribute, which sets the state it
                // is given.
                case FullScreenButton: fullScreenLocked(c, !c.state.fullScreen, out); break;
                case ZoomButton: {
                    // Zoom fills the visible part of the window's display, fitted to its hints.
                    CGRect monitor = monitorFrameLocked(c.frame);
                    // Starts as the whole monitor, which remains the answer if no entry of
                    // monitors_ has exactly this frame.
                    CGRect visible = monitor;
                    // The struts of every dock are passed along with the size of the whole X
                    // screen, because EWMH measures struts from the edges of the root window and
                    // not from those of a single monitor.
                    std::vector<x11::Strut> struts;
                    for (auto& [w, s] : struts_) struts.push_back(s);
                    for (auto& m : monitors_)
                        if (m.frame == monitor)
                            visible = x11::visibleFrame(m, struts, {double(x_->screen()->width_in_pixels),
                                                                    double(x_->screen()->height_in_pixels)});
                    // Already in pixels, so nothing is converted here. The earlier frame is not
                    // kept: a second press works out the zoomed frame again instead of going back.
                    configureLocked(c, CGRect(visible.origin, c.hints.fit(visible.size)), out);
                    break;
                }
            }
        } else {
            return kAXErrorActionUnsupported;
        }
    }
    send(out);
    return kAXErrorSuccess;
}

// Kinds without actions answer success with an empty list. The names must match what perform
// accepts.
AXError X11Desk::actionNames(const AXUIElementRef& element, std::vector<std::string>* names) {
    if (!names) return kAXErrorIllegalArgument;
    names->clear();
    if (AXError err = validateElement(element)) return err;
    if (element->kind == Kind::Window) *names = {"AXRaise"};
    else if (element->kind == Kind::Button) *names = {"AXPress"};
    return kAXErrorSuccess;
}

AXError X11Desk::elementAt(const AXUIElementRef& element, CGPoint point, AXUIElementRef* hit) {
    if (!hit) return kAXErrorIllegalArgument;
    *hit = nullptr;
    if (AXError err = validateElement(element)) return err;
    if (element->kind != Kind::SystemWide && element->kind != Kind::Application) return kAXErrorIllegalArgument;
    std::lock_guard lock(mutex_);
    // Front to back, so the first window containing the point is the one on top. Each id in order_
    // must have its entry in clients_, or at() throws.
    for (auto w : order_) {
        const Client& c = clients_.at(w);
        // A minimised client keeps its frame in the table, so it has to be skipped by its flag or
        // it would be hit where it used to stand.
        if (c.minimized || !c.frame.contains(pixels_.pixels(point))) continue;
        // Asked through an application element, windows of other programs are passed over, so a
        // window of that application is found even where another program's window covers it.
        if (element->kind == Kind::Application && c.pid != element->pid) continue;
        *hit = makeElement(Kind::Window, c.pid, w);
        return kAXErrorSuccess;
    }
    return kAXErrorNoValue;
}

// Does without beginMessage, so the number can still be had for a window whose application is
// hung. That is also why the null element is checked here by hand.
AXError X11Desk::windowNumber(const AXUIElementRef& element, uint32_t* number) {
    if (!element || !number) return kAXErrorIllegalArgument;
    if (element->kind != Kind::Window) return kAXErrorIllegalArgument;
    std::lock_guard lock(mutex_);
    if (AXError err = validateLocked(element)) return err;
    *number = element->window;  // the X window id
    return kAXErrorSuccess;
}

}  // namespace vorn
