/*
 * Looks an element up from its application downwards, keeping each level it finds and stopping at
 * the first that is missing.
 */
#include "Platform/desk/AccessibilityTarget.h"

namespace vorn {

AXError AccessibilityTarget::resolve(const WindowBackend& backend, const AXUIElementRef& element) {
    using Kind = AXUIElement::Kind;
    // The system-wide element belongs to no application, so all three members stay empty.
    if (element->kind == Kind::SystemWide) return kAXErrorSuccess;
    application = backend.clientApplication(element->pid);
    if (!application) return kAXErrorInvalidUIElement;
    if (element->kind == Kind::Application) return kAXErrorSuccess;
    window = backend.accessibleWindow(element->window);
    // A window id now held by another process counts as gone.
    if (!window || window->pid != element->pid) return kAXErrorInvalidUIElement;
    switch (element->kind) {
        case Kind::Button: return (window->buttons & element->button) ? kAXErrorSuccess : kAXErrorInvalidUIElement;
        case Kind::Sheet:
            // The index counts from zero: with two sheets, 0 and 1 pass and 2 fails.
            return element->sheet >= 0 && element->sheet < window->sheets ? kAXErrorSuccess : kAXErrorInvalidUIElement;
        case Kind::Node:
            node = backend.clientNode(element->window, ClientNodePath{element->path, element->node});
            return node ? kAXErrorSuccess : kAXErrorInvalidUIElement;
        default: return kAXErrorSuccess;
    }
}

}  // namespace vorn
