// The notes Accessibility observers hear for each typed event, and the events heard back from the
// notes a simulated application sends: both ways agree, so both desks tell the window manager alike.
#include <gtest/gtest.h>

#include "Platform/desk/AccessibilityNotes.h"

namespace vorn {
namespace {

using Kind = WindowEvent::Kind;

TEST(AccessibilityNotes, EachWindowEventIsToldByItsNotesAndHeardBackAsItself) {
    struct Case {
        Kind kind;
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {Kind::appeared, {"AXWindowCreated"}},
        {Kind::gone, {"AXUIElementDestroyed"}},
        {Kind::moved, {"AXWindowMoved"}},
        {Kind::resized, {"AXWindowResized"}},
        {Kind::retitled, {"AXTitleChanged"}},
        {Kind::focused, {"AXFocusedWindowChanged", "AXMainWindowChanged"}},
        {Kind::minimised, {"AXWindowMiniaturized"}},
        {Kind::restored, {"AXWindowDeminiaturized"}},
    };
    for (const auto& c : cases) {
        const WindowEvent event{c.kind, 0x400007, 4242};
        auto notes = AccessibilityNotes::of(event);
        ASSERT_EQ(notes.size(), c.notes.size()) << c.notes.front();
        for (size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(notes[i].name, c.notes[i]);
            EXPECT_EQ(notes[i].window, 0x400007u) << c.notes[i];
            EXPECT_EQ(notes[i].pid, 4242) << c.notes[i];
        }
        auto back = AccessibilityNotes::eventOf(notes.front());
        ASSERT_TRUE(back) << c.notes.front();
        EXPECT_EQ(back->kind, c.kind) << c.notes.front();
        EXPECT_EQ(back->window, 0x400007u);
        EXPECT_EQ(back->pid, 4242);
    }
}

TEST(AccessibilityNotes, AnApplicationsOwnNotesAndTheEventsNoNoteTells) {
    // Coming to the front is the application's note (window 0), whatever window the event named.
    auto notes = AccessibilityNotes::of({Kind::activated, 0x400007, 4242});
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].name, "AXApplicationActivated");
    EXPECT_EQ(notes[0].window, 0u);
    auto back = AccessibilityNotes::eventOf(notes[0]);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, Kind::activated);

    for (Kind kind : {Kind::displayChanged, Kind::desktopWanted, Kind::windowDesktopWanted})
        EXPECT_TRUE(AccessibilityNotes::of({kind, 0, 0}).empty());
    // A window note sent about the application itself, a following note, and notes no event tells.
    for (AXNotifier::Note note : {AXNotifier::Note{4242, 0, "AXWindowMoved"}, AXNotifier::Note{4242, 7, "AXMainWindowChanged"},
                                  AXNotifier::Note{4242, 7, "AXApplicationActivated"}, AXNotifier::Note{4242, 7, "AXValueChanged"},
                                  AXNotifier::Note{4242, 0, "AXApplicationHidden"}})
        EXPECT_FALSE(AccessibilityNotes::eventOf(note)) << note.name << " " << note.window;
}

}  // namespace
}  // namespace vorn
