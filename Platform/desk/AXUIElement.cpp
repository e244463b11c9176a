/*
 * Makes elements, compares them, and passes calls on them to the installed window system. An
 * element is a plain description (kind, pid, window number and so on), so making one contacts no
 * application and does not prove that its target exists. Attribute, action and hit-test calls go
 * through onSurface to an AccessibilitySurface, which does the checking and answering. The trust
 * check and the time-out default go to SystemCapabilities instead.
 */
#include "Platform/desk/AXUIElement.h"

#include "Platform/desk/AccessibilitySurface.h"
#include "Platform/desk/SystemCapabilities.h"
#include "Platform/desk/WindowSystem.h"

namespace vorn {

bool sameElement(const AXUIElementRef& a, const AXUIElementRef& b) {
    // Two null references are equal; a null and a real element are not.
    if (!a || !b) return a == b;
    if (a->kind != b->kind || a->pid != b->pid) return false;
    switch (a->kind) {
        case AXUIElement::Kind::SystemWide:
        case AXUIElement::Kind::Application: return true;
        case AXUIElement::Kind::Window: return a->window == b->window;
        case AXUIElement::Kind::Button: return a->window == b->window && a->button == b->button;
        case AXUIElement::Kind::Sheet: return a->window == b->window && a->sheet == b->sheet;
        // Nodes are matched by position, not by their stable identity: paths {0, 2} and {0, 3} in
        // one window differ, whatever stands there now.
        case AXUIElement::Kind::Node: return a->window == b->window && a->path == b->path;
    }
    return false;
}

AXUIElementRef AXUIElementCreateSystemWide() { return std::make_shared<AXUIElement>(); }

AXUIElementRef AXUIElementCreateApplication(pid_t pid) {
    return std::make_shared<AXUIElement>(AXUIElement::Kind::Application, pid);
}

AXError AXUIElementGetPid(const AXUIElementRef& element, pid_t* pid) {
    if (!element || !pid || element->kind == AXUIElement::Kind::SystemWide) return kAXErrorIllegalArgument;
    *pid = element->pid;
    return kAXErrorSuccess;
}

AXError AXUIElementSetMessagingTimeout(const AXUIElementRef& element, float seconds) {
    if (!element || seconds < 0) return kAXErrorIllegalArgument;
    // The two branches treat 0 differently. On the system-wide element it is replaced at once by
    // kAXDefaultMessagingTimeout, 6 seconds; on another element it is stored as 0, which stands
    // for the default.
    if (element->kind == AXUIElement::Kind::SystemWide) {
        if (auto capabilities = SystemCapabilities::current())
            capabilities->setDefaultMessagingTimeout(seconds > 0 ? seconds : kAXDefaultMessagingTimeout);
    } else {
        element->timeout = seconds;
    }
    return kAXErrorSuccess;
}

namespace {
// A message through the installed window system's Accessibility surface; a window system without
// one cannot complete it.
template <class Call>
AXError onSurface(Call call) {
    // The surface is fetched anew for each call, so a change of window system or of trust takes
    // effect from the next call. Arguments are passed on unchecked, since the surface methods
    // check them.
    auto surface = AccessibilitySurface::current();
    if (!surface) return kAXErrorCannotComplete;
    return call(*surface);
}
}  // namespace

AXError AXUIElementCopyAttributeValue(const AXUIElementRef& element, const std::string& attribute, CFValue* value) {
    return onSurface([&](AccessibilitySurface& s) { return s.copyAttribute(element, attribute, value); });
}

AXError AXUIElementSetAttributeValue(const AXUIElementRef& element, const std::string& attribute, const CFValue& value) {
    return onSurface([&](AccessibilitySurface& s) { return s.setAttribute(element, attribute, value); });
}

AXError AXUIElementIsAttributeSettable(const AXUIElementRef& element, const std::string& attribute, bool* settable) {
    return onSurface([&](AccessibilitySurface& s) { return s.isSettable(element, attribute, settable); });
}

AXError AXUIElementCopyAttributeNames(const AXUIElementRef& element, std::vector<std::string>* names) {
    return onSurface([&](AccessibilitySurface& s) { return s.attributeNames(element, names); });
}

AXError AXUIElementPerformAction(const AXUIElementRef& element, const std::string& action) {
    return onSurface([&](AccessibilitySurface& s) { return s.perform(element, action); });
}

AXError AXUIElementCopyActionNames(const AXUIElementRef& element, std::vector<std::string>* names) {
    return onSurface([&](AccessibilitySurface& s) { return s.actionNames(element, names); });
}

AXError AXUIElementCopyElementAtPosition(const AXUIElementRef& element, float x, float y, AXUIElementRef* hit) {
    return onSurface([&](AccessibilitySurface& s) { return s.elementAt(element, CGPoint{x, y}, hit); });
}

bool AXIsProcessTrusted() { return AXIsProcessTrustedWithOptions(false); }

bool AXIsProcessTrustedWithOptions(bool prompt) {
    auto capabilities = SystemCapabilities::current();
    // Without capabilities the process counts as untrusted.
    return capabilities && capabilities->checkTrust(prompt);
}

namespace {
bool privateWindowCallOffered() {
    auto capabilities = SystemCapabilities::current();
    return capabilities && capabilities->privateWindowCall();
}

AXError getWindow(const AXUIElementRef& element, uint32_t* window) {
    return onSurface([&](AccessibilitySurface& s) { return s.windowNumber(element, window); });
}
}  // namespace

AXUIElementGetWindowFunction lookupPrivateAXFunction(const std::string& symbol) {
    // The capability is asked at lookup and not again by getWindow, so a pointer already obtained
    // goes on working after the capability is switched off.
    if (symbol != kAXUIElementGetWindowSymbol || !privateWindowCallOffered()) return nullptr;
    return &getWindow;
}

}  // namespace vorn
