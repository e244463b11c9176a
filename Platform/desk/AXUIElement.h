#pragma once
// The Accessibility interface of the simulated desk: elements for applications, their windows,
// window buttons, sheets and the nodes below a window; attribute reads and writes, actions,
// per-element messaging time-outs, the trust check and the private element-to-window-number call.
// Every call can be made from any thread. Calls to an application wait for its simulated latency
// on the desk's clock and give up at the element's messaging time-out, as the real interface does.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/desk/CFValue.h"

namespace vorn {

using AXError = int32_t;
inline constexpr AXError kAXErrorSuccess = 0;
inline constexpr AXError kAXErrorFailure = -25200;
inline constexpr AXError kAXErrorIllegalArgument = -25201;
inline constexpr AXError kAXErrorInvalidUIElement = -25202;
inline constexpr AXError kAXErrorInvalidUIElementObserver = -25203;
inline constexpr AXError kAXErrorCannotComplete = -25204;
inline constexpr AXError kAXErrorAttributeUnsupported = -25205;
inline constexpr AXError kAXErrorActionUnsupported = -25206;
inline constexpr AXError kAXErrorNotificationUnsupported = -25207;
inline constexpr AXError kAXErrorNotImplemented = -25208;
inline constexpr AXError kAXErrorNotificationAlreadyRegistered = -25209;
inline constexpr AXError kAXErrorNotificationNotRegistered = -25210;
inline constexpr AXError kAXErrorAPIDisabled = -25211;
inline constexpr AXError kAXErrorNoValue = -25212;

// The messaging time-out of an element that has none of its own, unless the system-wide element's
// time-out was set.
inline constexpr double kAXDefaultMessagingTimeout = 6.0;

struct AXUIElement {
    enum class Kind { SystemWide, Application, Window, Button, Sheet, Node };
    Kind kind = Kind::SystemWide;
    pid_t pid = 0;
    uint32_t window = 0;         // Window, Button, Sheet, Node
    unsigned button = 0;         // Button: one WindowButton bit
    int sheet = 0;               // Sheet: index
    std::vector<int> path;       // Node: child indexes from the window down
    uint64_t node = 0;           // Node: the node's stable identity, when it has one
    std::atomic<double> timeout{0};  // 0: the default

    AXUIElement() = default;
    AXUIElement(Kind elementKind, pid_t processId, uint32_t windowNumber = 0) : kind(elementKind), pid(processId), window(windowNumber) {}
};

// Same application, window, button, sheet or node (the element identity CFEqual answers).
bool sameElement(const AXUIElementRef& a, const AXUIElementRef& b);

AXUIElementRef AXUIElementCreateSystemWide();
AXUIElementRef AXUIElementCreateApplication(pid_t pid);
AXError AXUIElementGetPid(const AXUIElementRef& element, pid_t* pid);
// Seconds; 0 restores the default. On the system-wide element it sets the default of every element.
AXError AXUIElementSetMessagingTimeout(const AXUIElementRef& element, float seconds);

AXError AXUIElementCopyAttributeValue(const AXUIElementRef& element, const std::string& attribute, CFValue* value);
AXError AXUIElementSetAttributeValue(const AXUIElementRef& element, const std::string& attribute, const CFValue& value);
AXError AXUIElementIsAttributeSettable(const AXUIElementRef& element, const std::string& attribute, bool* settable);
AXError AXUIElementCopyAttributeNames(const AXUIElementRef& element, std::vector<std::string>* names);
AXError AXUIElementPerformAction(const AXUIElementRef& element, const std::string& action);
// The element's action names as the application reports them (possibly in the raw multi-line
// "Name:…\nTarget:…" form of custom actions).
AXError AXUIElementCopyActionNames(const AXUIElementRef& element, std::vector<std::string>* names);
// The deepest element at a point (desk coordinates): of that application for an application
// element, of any application for the system-wide element.
AXError AXUIElementCopyElementAtPosition(const AXUIElementRef& element, float x, float y, AXUIElementRef* hit);

// The trust check. With prompt, the desk counts a prompt and grants access when it is set to.
bool AXIsProcessTrusted();
bool AXIsProcessTrustedWithOptions(bool prompt);

// The private element-to-window-number call. Looked up by name like dlsym: absent (nullptr) when the
// desk has the capability switched off, or for any other name.
using AXUIElementGetWindowFunction = AXError (*)(const AXUIElementRef& element, uint32_t* window);
AXUIElementGetWindowFunction lookupPrivateAXFunction(const std::string& symbol);
inline constexpr const char* kAXUIElementGetWindowSymbol = "_AXUIElementGetWindow";

}  // namespace vorn
