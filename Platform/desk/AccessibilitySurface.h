#pragma once
// Accessibility's element calls (attribute reads and writes, settability, names, actions, hit tests,
// the private element-to-window-number call) answered over the typed window interface, once for
// every window system. Each message first asks the backend whether the element's application
// answers in time (`messageApplication`: where a simulated application is slow or hung), then reads a
// fresh value of the element's window, application or node and answers from it, with the real error
// codes. Any thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/desk/AXUIElement.h"
#include "Platform/desk/CGGeometry.h"

namespace vorn {

class WindowBackend;
struct AccessibilityTarget;

class AccessibilitySurface {
public:
    // `trusted`: whether this process may use Accessibility at all.
    AccessibilitySurface(std::shared_ptr<WindowBackend> backend, bool trusted) : backend_(std::move(backend)), trusted_(trusted) {}
    // Over the installed window system; null when it has no typed window interface.
    static std::optional<AccessibilitySurface> current();

    AXError copyAttribute(const AXUIElementRef& element, const std::string& attribute, CFValue* value);
    AXError setAttribute(const AXUIElementRef& element, const std::string& attribute, const CFValue& value);
    AXError isSettable(const AXUIElementRef& element, const std::string& attribute, bool* settable);
    AXError attributeNames(const AXUIElementRef& element, std::vector<std::string>* names);
    AXError perform(const AXUIElementRef& element, const std::string& action);
    AXError actionNames(const AXUIElementRef& element, std::vector<std::string>* names);
    AXError elementAt(const AXUIElementRef& element, CGPoint point, AXUIElementRef* hit);
    AXError windowNumber(const AXUIElementRef& element, uint32_t* number);
    // Whether an observer may register on the element: its application answers and it still exists.
    AXError validateElement(const AXUIElementRef& element);

private:
    // The message to the element's application; kAXErrorSuccess means go on.
    AXError beginMessage(const AXUIElementRef& element);
    // The start of a call that answers names: the message, then the element's target.
    AXError beginNames(const AXUIElementRef& element, std::vector<std::string>* names, AccessibilityTarget& target);
    // Whether the element still stands for something.
    AXError validate(const AXUIElementRef& element);

    std::shared_ptr<WindowBackend> backend_;
    bool trusted_;
};

}  // namespace vorn
