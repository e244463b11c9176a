// Accessibility's writes and actions over the typed window interface: each becomes one typed call,
// which the backend answers as the window's application would (clamped sizes, refusals, late writes).
#include "Platform/desk/AccessibilitySurface.h"
#include "Platform/desk/AccessibilityTarget.h"
#include "Platform/desk/WindowBackend.h"

namespace vorn {

namespace {

using Kind = AXUIElement::Kind;

// A null flag means the value is not a boolean. Each boolean attribute refuses that before the
// backend is called, so a refused write changes nothing.
AXError writeApplication(WindowBackend& backend, const ClientApplication& app, const std::string& attribute,
                         const CFValue& value) {
    const bool* flag = value.boolean();
    if (attribute == "AXEnhancedUserInterface") {
        // Support is tested before the value's type, so an application without this attribute
        // answers unsupported even to a mistyped value.
        if (!app.enhancedUserInterface) return kAXErrorAttributeUnsupported;
        if (!flag) return kAXErrorIllegalArgument;
        backend.setEnhancedUserInterface(app.pid, *flag);
    } else if (attribute == "AXFocusedWindow") {
        auto el = value.element();
        // The order of these tests matters: el is null for a value of another type, and *el is
        // null for an empty element. The window must also belong to this application and still be
        // known to the backend, so one application's element cannot focus another's window.
        if (!el || !*el || (*el)->kind != Kind::Window || (*el)->pid != app.pid || !backend.accessibleWindow((*el)->window))
            return kAXErrorIllegalArgument;
        backend.focusWithinApplication((*el)->window);
    } else if (attribute == "AXFrontmost") {
        if (!flag) return kAXErrorIllegalArgument;
        // Writing false succeeds without doing anything; only true activates the application.
        if (*flag) backend.activateApplication(app.pid);
    } else if (attribute == "AXHidden") {
        if (!flag) return kAXErrorIllegalArgument;
        backend.setApplicationHidden(app.pid, *flag);
    } else {
        return kAXErrorAttributeUnsupported;
    }
    return kAXErrorSuccess;
}

AXError writeWindow(WindowBackend& backend, const ClientWindow& w, const std::string& attribute, const CFValue& value) {
    const bool* flag = value.boolean();
    if (attribute == "AXPosition") {
        CGPoint p;
        // The value must hold exactly a point: a rectangle is refused too, and p is then never
        // used.
        if (!AXValueGetValue(value, AXValueType::CGPoint, &p)) return kAXErrorIllegalArgument;
        backend.moveClient(w.id, p);
    } else if (attribute == "AXSize") {
        CGSize s;
        if (!AXValueGetValue(value, AXValueType::CGSize, &s)) return kAXErrorIllegalArgument;
        // A window that refuses a size keeps its old one; the write itself still succeeds.
        backend.resizeClient(w.id, s);
    } else if (attribute == "AXMinimized") {
        if (!flag) return kAXErrorIllegalArgument;
        backend.minimiseClient(w.id, *flag);
    } else if (attribute == "AXFullScreen") {
        if (!flag) return kAXErrorIllegalArgument;
        // Here the value's type is tested first, so a non-boolean is an illegal argument even on a
        // window without a full-screen button.
        if (!(w.buttons & FullScreenButton)) return kAXErrorAttributeUnsupported;
        backend.setClientFullScreen(w.id, *flag);
    } else if (attribute == "AXMain" || attribute == "AXFocused") {
        if (!flag) return kAXErrorIllegalArgument;
        // False is accepted and ignored, since main status and focus are only ever given here, not
        // taken away.
        if (*flag) {
            if (attribute == "AXMain") backend.makeMainClient(w.id);
            else backend.focusWithinApplication(w.id);
        }
    } else {
        return kAXErrorAttributeUnsupported;
    }
    return kAXErrorSuccess;
}

}  // namespace

// Resolving must succeed before target is dereferenced: it fills application for an application
// element, and window as well for a window element.
AXError AccessibilitySurface::setAttribute(const AXUIElementRef& element, const std::string& attribute, const CFValue& value) {
    if (AXError err = beginMessage(element)) return err;
    AccessibilityTarget target;
    if (AXError err = target.resolve(*backend_, element)) return err;
    if (element->kind == Kind::Application) return writeApplication(*backend_, *target.application, attribute, value);
    if (element->kind == Kind::Window) return writeWindow(*backend_, *target.window, attribute, value);
    // Buttons, sheets, nodes and the system-wide element have no writable attributes, but one that
    // is gone has already been reported as invalid above.
    return kAXErrorAttributeUnsupported;
}

AXError AccessibilitySurface::perform(const AXUIElementRef& element, const std::string& action) {
    if (AXError err = beginMessage(element)) return err;
    AccessibilityTarget target;
    if (AXError err = target.resolve(*backend_, element)) return err;
    if (element->kind == Kind::Window && action == "AXRaise") {
        backend_->raiseClient(element->window);
    } else if (element->kind == Kind::Button && action == "AXPress") {
        // Resolving has already confirmed that the window still has this button.
        switch (element->button) {
            case CloseButton: backend_->closeClient(element->window); break;
            case MinimizeButton: backend_->minimiseClient(element->window, true); break;
            // The button toggles: the new state is the opposite of the one resolve has just read
            // from the backend.
            case FullScreenButton: backend_->setClientFullScreen(element->window, !target.window->fullScreen); break;
            case ZoomButton: backend_->zoomClient(element->window); break;
        }
    } else if (element->kind == Kind::Node) {
        // The backend decides which actions a node takes; its false becomes an unsupported action.
        if (!backend_->performNodeAction(element->window, ClientNodePath{element->path, element->node}, action))
            return kAXErrorActionUnsupported;
    } else {
        return kAXErrorActionUnsupported;
    }
    return kAXErrorSuccess;
}

}  // namespace vorn
