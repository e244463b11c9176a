#pragma once
// The Accessibility notes that tell a window system's typed events, and the events a note tells: one
// table for both ways, so that a backend that speaks in events and one that speaks in notes are heard
// alike by Accessibility observers and by the window manager.
#include <optional>
#include <string>
#include <vector>

#include "Platform/desk/AXNotifier.h"
#include "Platform/desk/WindowBackend.h"

namespace vorn::AccessibilityNotes {

// The notes an observer of the event's application hears, in order (a focus change is also a change
// of the main window). None for an event no note tells (display changes, other programs' requests).
std::vector<AXNotifier::Note> of(const WindowEvent& event);

// The event a note tells, if it tells one the window manager follows.
std::optional<WindowEvent> eventOf(const AXNotifier::Note& note);

}  // namespace vorn::AccessibilityNotes
