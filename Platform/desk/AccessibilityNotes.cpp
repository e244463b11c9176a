#include "Platform/desk/AccessibilityNotes.h"

namespace vorn::AccessibilityNotes {

namespace {

using Kind = WindowEvent::Kind;

struct Row {
    Kind kind;
    const char* note;
    bool tellsEvent;  // heard back as the event (a note that only follows another is not)
};

constexpr Row kRows[] = {
    {Kind::appeared, "AXWindowCreated", true},
    {Kind::gone, "AXUIElementDestroyed", true},
    {Kind::moved, "AXWindowMoved", true},
    {Kind::resized, "AXWindowResized", true},
    {Kind::retitled, "AXTitleChanged", true},
    {Kind::focused, "AXFocusedWindowChanged", true},
    {Kind::focused, "AXMainWindowChanged", false},
    {Kind::activated, "AXApplicationActivated", true},
    {Kind::minimised, "AXWindowMiniaturized", true},
    {Kind::restored, "AXWindowDeminiaturized", true},
};

}  // namespace

std::vector<AXNotifier::Note> of(const WindowEvent& event) {
    std::vector<AXNotifier::Note> notes;
    for (const auto& row : kRows)
        if (row.kind == event.kind) notes.push_back({event.pid, event.kind == Kind::activated ? 0 : event.window, row.note});
    return notes;
}

std::optional<WindowEvent> eventOf(const AXNotifier::Note& note) {
    for (const auto& row : kRows) {
        if (!row.tellsEvent || note.name != row.note) continue;
        // Of the notes about an application itself (window 0), only its coming to the front is an event.
        if ((note.window == 0) != (row.kind == Kind::activated)) return std::nullopt;
        return WindowEvent{row.kind, note.window, note.pid};
    }
    return std::nullopt;
}

}  // namespace vorn::AccessibilityNotes
