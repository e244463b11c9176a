#pragma once
// The responder chain: every event method passes the event on to the next responder unless a
// subclass handles it (a view's next responder is its superview, the content view's is its window).
#include <string>

#include "Platform/ui/Event.h"

namespace vorn {

class Responder {
public:
    virtual ~Responder() = default;

    virtual Responder* nextResponder() const { return nullptr; }

    virtual void mouseDown(const Event& e) { pass(&Responder::mouseDown, e); }
    virtual void mouseUp(const Event& e) { pass(&Responder::mouseUp, e); }
    virtual void mouseDragged(const Event& e) { pass(&Responder::mouseDragged, e); }
    virtual void mouseMoved(const Event& e) { pass(&Responder::mouseMoved, e); }
    virtual void mouseEntered(const Event& e) { pass(&Responder::mouseEntered, e); }
    virtual void mouseExited(const Event& e) { pass(&Responder::mouseExited, e); }
    virtual void rightMouseDown(const Event& e) { pass(&Responder::rightMouseDown, e); }
    virtual void rightMouseUp(const Event& e) { pass(&Responder::rightMouseUp, e); }
    virtual void rightMouseDragged(const Event& e) { pass(&Responder::rightMouseDragged, e); }
    virtual void otherMouseDown(const Event& e) { pass(&Responder::otherMouseDown, e); }
    virtual void otherMouseUp(const Event& e) { pass(&Responder::otherMouseUp, e); }
    virtual void otherMouseDragged(const Event& e) { pass(&Responder::otherMouseDragged, e); }
    virtual void scrollWheel(const Event& e) { pass(&Responder::scrollWheel, e); }
    virtual void keyDown(const Event& e) { pass(&Responder::keyDown, e); }
    virtual void keyUp(const Event& e) { pass(&Responder::keyUp, e); }
    virtual void flagsChanged(const Event& e) { pass(&Responder::flagsChanged, e); }
    // A standard editing command ("moveUp:", "insertNewline:", "cancelOperation:"…); answers
    // whether someone on the chain performed it.
    virtual bool doCommand(const std::string& selector) {
        auto* next = nextResponder();
        return next ? next->doCommand(selector) : false;
    }

    virtual bool acceptsFirstResponder() const { return false; }
    virtual bool becomeFirstResponder() { return true; }
    virtual bool resignFirstResponder() { return true; }

    // Dispatches an event to the method of its type.
    void dispatch(const Event& e);

private:
    void pass(void (Responder::*method)(const Event&), const Event& e) {
        if (auto* next = nextResponder()) (next->*method)(e);
    }
};

}  // namespace vorn
